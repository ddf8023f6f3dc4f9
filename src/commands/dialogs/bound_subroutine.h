// A script subroutine bound to an event of a dialog, one of its objects or a tray icon: the
// binding text "Sub" or "Sub(arg, ...)", and the run of the subroutine when the event fires.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "interp/engine.h"
#include "platform/dialogs.h"

namespace tw::dialogs {

// At most this many handler runs are in progress at one time; a further event is dropped.
inline constexpr int kMaxHandlerNesting = 21;

class BoundSubroutine {
 public:
  // `binding` is the resolved subroutine field of the binding command. The script is the one
  // running now (its lines are kept: handlers fire after the binding line has passed).
  BoundSubroutine(Engine& e, std::string_view binding);
  const std::string& name() const { return m_name; }
  // "Let>Sub_var_1=a" lines, one per argument, evaluated each time the event fires.
  const std::string& precode() const { return m_precode; }
  // False when the script has no subroutine of that name (firing then runs nothing).
  bool Found() const { return m_found; }

  // The event fired: its arguments go into Sub_<name>, then, unless the engine is stopping or
  // kMaxHandlerNesting runs are in progress, the argument lines and the subroutine run.
  void Fire(Engine& e, const platform::DialogEventArgs& args) const;
  // A handler for the platform: fires this binding while the engine is alive.
  platform::DialogEventHandler Handler(Engine& e) const;

  // Handler runs in progress now (all bindings of the engine).
  static int Nesting();

  // While one of these lives, no binding fires (the dialogs being closed at the end of a run).
  class Suspended {
   public:
    Suspended();
    ~Suspended();
    Suspended(const Suspended&) = delete;
    Suspended& operator=(const Suspended&) = delete;
  };

 private:
  std::string m_name;
  std::string m_precode;
  std::string m_code;  // the script's lines, joined
  bool m_found = false;
};

}  // namespace tw::dialogs
