// Results of platform calls: a call that cannot act says why, instead of failing silently.
#pragma once

#include <string>
#include <utility>

namespace tw::platform {

enum class Failure {
  None,
  NoDesktop,      // no display (or no simulated desktop) to act on
  NoSuchWindow,   // the window handle names no window (any more)
  Unsupported,    // this backend cannot do it (missing extension, no window manager support)
  NoFreeKeycode,  // every spare keycode is in use
  SystemError,    // the display server or the system refused; the message says what
  NoSuchObject,   // the accessible-object handle names no object (any more)
};

struct [[nodiscard]] Status {
  Failure failure = Failure::None;
  std::string message;  // for people: says what failed and why; empty on success

  bool ok() const { return failure == Failure::None; }
  static Status Ok() { return {}; }
  static Status Fail(Failure f, std::string text) { return {f, std::move(text)}; }
};

template <class T>
struct [[nodiscard]] Result {
  T value{};
  Status status;

  bool ok() const { return status.ok(); }
  static Result Of(T v) { return {std::move(v), Status::Ok()}; }
  static Result Fail(Status s) { return {T{}, std::move(s)}; }
  static Result Fail(Failure f, std::string text) { return {T{}, Status::Fail(f, std::move(text))}; }
};

}  // namespace tw::platform
