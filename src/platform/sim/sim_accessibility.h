// The simulated desktop's controls: its windows expose no accessible objects, so walks are empty
// and every handle names nothing, as on a desktop whose programs have accessibility off.
#pragma once

#include "platform/accessibility.h"

namespace tw::platform::sim {

// Walk alone looks anything up, and only whether the window exists. The methods that take an
// object handle fail through Gone whatever its number, which is consistent because no call here
// hands out a handle to an object.
class SimAccessibility final : public Accessibility {
 public:
  // The window list is borrowed, so it must outlive this object.
  explicit SimAccessibility(Windows& windows) : m_windows(windows) {}

  Result<std::vector<AccessibleInfo>> Walk(WindowHandle window, uint32_t fields, const StopCheck& stop) override;
  Result<AccessibleInfo> Describe(AccessibleHandle object, uint32_t) override { return Gone<AccessibleInfo>(object); }
  Result<std::vector<AccessibleInfo>> Children(AccessibleHandle object, uint32_t) override {
    return Gone<std::vector<AccessibleInfo>>(object);
  }
  Result<WindowHandle> WindowOf(AccessibleHandle object) override { return Gone<WindowHandle>(object); }
  // A success with handle 0, not a failure: a caller that passes this 0 on to Describe gets
  // NoSuchObject there.
  Result<AccessibleHandle> Focused() override { return Result<AccessibleHandle>::Of(0); }
  Result<std::vector<std::string>> Actions(AccessibleHandle object) override { return Gone<std::vector<std::string>>(object); }
  // A bare Status is taken from a Result built for the purpose; int is just a filler type, as a
  // failure carries no value.
  Status DoAction(AccessibleHandle object, std::string_view) override { return Gone<int>(object).status; }
  Result<Rect> Extents(AccessibleHandle object) override { return Gone<Rect>(object); }
  Status GrabFocus(AccessibleHandle object) override { return Gone<int>(object).status; }
  Result<std::string> Text(AccessibleHandle object) override { return Gone<std::string>(object); }
  Result<int> CaretOffset(AccessibleHandle object) override { return Gone<int>(object); }
  Result<int> CharacterCount(AccessibleHandle object) override { return Gone<int>(object); }
  Result<Rect> CharacterExtents(AccessibleHandle object, int) override { return Gone<Rect>(object); }
  Status SetText(AccessibleHandle object, std::string_view) override { return Gone<int>(object).status; }
  Status SelectChild(AccessibleHandle object, int) override { return Gone<int>(object).status; }
  Status DeselectChild(AccessibleHandle object, int) override { return Gone<int>(object).status; }
  Result<bool> IsChildSelected(AccessibleHandle object, int) override { return Gone<bool>(object); }
  Status SetExpanded(AccessibleHandle object, bool) override { return Gone<int>(object).status; }
  Result<TableShape> TableSize(AccessibleHandle object) override { return Gone<TableShape>(object); }
  Result<AccessibleHandle> TableCellAt(AccessibleHandle object, int, int) override { return Gone<AccessibleHandle>(object); }
  Result<CellPosition> CellPositionOf(AccessibleHandle object) override { return Gone<CellPosition>(object); }

 private:
  // Gives all methods the same failure code and wording, such as "No accessible object 7". Callers
  // must name T, since it cannot be deduced from the handle.
  template <class T>
  static Result<T> Gone(AccessibleHandle object) {
    return Result<T>::Fail(Failure::NoSuchObject, "No accessible object " + std::to_string(object));
  }
  Windows& m_windows;
};

}  // namespace tw::platform::sim
