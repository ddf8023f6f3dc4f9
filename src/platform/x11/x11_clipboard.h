// The clipboard part of the X11 backend: the CLIPBOARD selection. Reading asks the owner for
// text or HTML; putting hands the text to a small server process of our own, so that it stays
// on the clipboard after the engine ends (X11 keeps no clipboard content of its own: the owner
// serves it, and a clipboard manager, when one runs, takes a copy).
#pragma once

#include <memory>
#include <string_view>

#include "platform/clipboard.h"
#include "platform/x11/x11_connection.h"

namespace tw::platform::x11 {

std::unique_ptr<Clipboard> MakeClipboard(Connection& connection);

// The engine starts itself with this program name to serve a text it put on the clipboard.
inline constexpr std::string_view kClipboardServerName = "tarnwick-clipboard";

// The server's whole life (see x11_clipboard_server.cpp): reads the text from standard input
// until it ends, owns the clipboard on $DISPLAY, answers "ok" on standard output (or a reason),
// then serves the text until another program takes the clipboard. Returns the exit code.
int RunClipboardServer();

}  // namespace tw::platform::x11
