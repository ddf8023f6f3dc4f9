// Registration of the command families. Each family registers its handlers from its own file.
#pragma once

#include "interp/handler_registry.h"

namespace tw {

void RegisterCoreHandlers(HandlerRegistry& r);           // interp/: Let, arithmetic, arrays, macro, wait, console
void RegisterFileHandlers(HandlerRegistry& r);           // commands/files/
void RegisterIniRegistryHandlers(HandlerRegistry& r);    // commands/ini_registry/
void RegisterStringDateHandlers(HandlerRegistry& r);     // commands/strings_dates/
void RegisterProcessHandlers(HandlerRegistry& r);        // commands/processes/
void RegisterRegexEncodingHandlers(HandlerRegistry& r);  // commands/regex_encodings/
void RegisterEnvironmentHandlers(HandlerRegistry& r);    // commands/environment/
void RegisterClipboardHandlers(HandlerRegistry& r);      // commands/environment/: the clipboard
void RegisterSoundHandlers(HandlerRegistry& r);          // commands/sound/: playing sound files
void RegisterWaitReadyHandlers(HandlerRegistry& r);      // commands/windows/: WaitReady
void RegisterWindowHandlers(HandlerRegistry& r);         // commands/windows/: window commands
void RegisterInputHandlers(HandlerRegistry& r);          // commands/input/: keys, Press, mouse
void RegisterScreenHandlers(HandlerRegistry& r);         // commands/screen/: image search, pixels
void RegisterEventHandlers(HandlerRegistry& r);          // commands/events/: the event watcher
void RegisterScreenTextHandlers(HandlerRegistry& r);     // commands/screen_text/: OCR of the screen
void RegisterNetHandlers(HandlerRegistry& r);            // commands/net/: HTTP, connection test
void RegisterBrowserHandlers(HandlerRegistry& r);        // commands/browser/: pages in Chromium
void RegisterLibraryHandlers(HandlerRegistry& r);        // commands/libraries/: shared-library calls, imports
void RegisterDdeHandlers(HandlerRegistry& r);            // commands/dde/: DDE (not on Linux)
void RegisterDatabaseHandlers(HandlerRegistry& r);       // commands/database/: ODBC connections, queries
void RegisterSpreadsheetHandlers(HandlerRegistry& r);    // commands/spreadsheet/: Calc workbooks, sheet files
void RegisterBoxHandlers(HandlerRegistry& r);            // commands/dialogs/: message and input boxes
void RegisterControlItemHandlers(HandlerRegistry& r);    // commands/controls/: tree, list, toolbar, menu items; the caret
void RegisterTrayHandlers(HandlerRegistry& r);           // commands/dialogs/: tray icons, pop-up menus, the engine's icon
void RegisterDialogHandlers(HandlerRegistry& r);         // commands/dialogs/: custom dialogs
void RegisterControlHandlers(HandlerRegistry& r);        // commands/controls/: controls inside windows

}  // namespace tw
