// Accessibility without a desktop (or without controls): every call gives the backend's reason.
#pragma once

#include <string>
#include <utility>

#include "platform/accessibility.h"

namespace tw::platform {

// Answers an accessibility interface when there is nothing to query. The Status given at
// construction is kept for the object's life and is the answer to each call: calls that return a
// Status hand it back as it is, and calls that return a Result wrap it through the private Fail
// template. No handle or argument is looked at, so the answer does not depend on what the caller
// passes.
class NoAccessibility final : public Accessibility {
 public:
  // The reason has to be a failure: DoAction, SetText and the other Status calls return it
  // unchanged, so a success given here would report work that was never done.
  explicit NoAccessibility(Status reason) : m_reason(std::move(reason)) {}

  Result<std::vector<AccessibleInfo>> Walk(WindowHandle, uint32_t, const StopCheck&) override { return Fail<std::vector<AccessibleInfo>>(); }
  Result<AccessibleInfo> Describe(AccessibleHandle, uint32_t) override { return Fail<AccessibleInfo>(); }
  Result<std::vector<AccessibleInfo>> Children(AccessibleHandle, uint32_t) override { return Fail<std::vector<AccessibleInfo>>(); }
  Result<WindowHandle> WindowOf(AccessibleHandle) override { return Fail<WindowHandle>(); }
  Result<AccessibleHandle> Focused() override { return Fail<AccessibleHandle>(); }
  Result<std::vector<std::string>> Actions(AccessibleHandle) override { return Fail<std::vector<std::string>>(); }
  Status DoAction(AccessibleHandle, std::string_view) override { return m_reason; }
  Result<Rect> Extents(AccessibleHandle) override { return Fail<Rect>(); }
  Status GrabFocus(AccessibleHandle) override { return m_reason; }
  Result<std::string> Text(AccessibleHandle) override { return Fail<std::string>(); }
  Result<int> CaretOffset(AccessibleHandle) override { return Fail<int>(); }
  Result<int> CharacterCount(AccessibleHandle) override { return Fail<int>(); }
  Result<Rect> CharacterExtents(AccessibleHandle, int) override { return Fail<Rect>(); }
  Status SetText(AccessibleHandle, std::string_view) override { return m_reason; }
  Status SelectChild(AccessibleHandle, int) override { return m_reason; }
  Status DeselectChild(AccessibleHandle, int) override { return m_reason; }
  Result<bool> IsChildSelected(AccessibleHandle, int) override { return Fail<bool>(); }
  Status SetExpanded(AccessibleHandle, bool) override { return m_reason; }
  Result<TableShape> TableSize(AccessibleHandle) override { return Fail<TableShape>(); }
  Result<AccessibleHandle> TableCellAt(AccessibleHandle, int, int) override { return Fail<AccessibleHandle>(); }
  Result<CellPosition> CellPositionOf(AccessibleHandle) override { return Fail<CellPosition>(); }

 private:
  // T cannot be deduced from an empty parameter list, so each caller names it; the stored Status
  // then becomes a failed Result of that type.
  template <class T>
  Result<T> Fail() const {
    return Result<T>::Fail(m_reason);
  }
  Status m_reason;
};

}  // namespace tw::platform
