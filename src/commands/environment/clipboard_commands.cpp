// Handlers of the clipboard commands: reading text or HTML, putting text, waiting for a program
// that holds the clipboard open.
#include <chrono>
#include <string>
#include <thread>

#include "commands/desktop_ready.h"
#include "commands/families.h"
#include "interp/engine.h"

namespace tw {

namespace {

// GetClipBoard>result[,format]: format "0" (the default) stores the clipboard's text and leaves
// the variable as it was when there is none; "1" stores its HTML or the empty text. The result
// name is taken as written; the format is resolved. Other formats do nothing.
void vrGetClipboard(Engine& e, const std::string& params) {
  const size_t comma = params.find(',');
  const std::string result = params.substr(0, comma);
  const std::string format = comma == std::string::npos ? "0" : e.GetVariable(params.substr(comma + 1));
  if (format != "0" && format != "1") return;
  if (!DesktopReady(e)) return;
  platform::Clipboard& clipboard = e.desktop().clipboard();
  if (format == "0") {
    platform::Result<std::optional<std::string>> text = clipboard.Text();
    if (!ReportIfFailed(e, text.status)) return;
    if (text.value) e.PutVariable(result, *text.value);
    return;
  }
  platform::Result<std::optional<std::string>> html = clipboard.Html();
  if (!ReportIfFailed(e, html.status)) return;
  e.PutVariable(result, html.value.value_or(""));
}

// PutClipBoard>text: replaces the clipboard's content with the resolved text, unless another
// program holds the clipboard open at this moment.
void vrPutClipboard(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  platform::Clipboard& clipboard = e.desktop().clipboard();
  if (clipboard.HeldOpen()) return;
  ReportIfFailed(e, clipboard.PutText(e.GetVariable(params)));
}

// WaitClipBoard: until no program holds the clipboard open, or the script is stopped.
void vrWaitClipboard(Engine& e, const std::string&) {
  if (!DesktopReady(e)) return;
  platform::Clipboard& clipboard = e.desktop().clipboard();
  while (clipboard.HeldOpen() && !e.StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

void RegisterClipboardHandlers(HandlerRegistry& r) {
  static const HandlerDef kHandlers[] = {
      {"vrGetClipboard", vrGetClipboard},
      {"vrPutClipboard", vrPutClipboard},
      {"vrWaitClipboard", vrWaitClipboard},
  };
  r.Add(kHandlers);
}

}  // namespace tw
