// How window commands find the window their parameter names: by title under the matching
// rules, or by handle when WIN_USEHANDLE is "1"; and the message for a window that is not there.
#pragma once

#include <string>
#include <string_view>

#include "platform/windows.h"

namespace tw {
class Engine;
}

namespace tw::windows {

struct WindowLookup {
  bool present = false;               // always true in handle mode
  platform::WindowHandle handle = 0;  // 0 when the title matched but no listed title equals it
  bool byHandle = false;
};

// `text` is the resolved window parameter.
WindowLookup LookUpWindow(Engine& e, std::string_view text);
// The same in title mode, whatever WIN_USEHANDLE says.
WindowLookup LookUpWindowByTitle(Engine& e, std::string_view text);

// "Specified Window "TITLE" Not Present." and its warning; `where` goes before "Not Present."
// (for instance "in GetWindowPos ").
std::string NotPresentMessage(std::string_view title, std::string_view where = "");

// Reports a platform failure that is not about the window itself (the desktop cannot do it at
// all); a window that is gone stays silent, as an invalid handle does.
void ReportUnsupported(Engine& e, const platform::Status& s);

}  // namespace tw::windows
