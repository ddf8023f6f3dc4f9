// Every command family of the engine.
#include "commands/families.h"

namespace tw {

// Fills the registry it is given by handing it to the register function of one command family
// after another. It adds no handler itself and keeps no state, so a new family joins a registry
// built here by gaining its own call in this list.
void RegisterAllHandlers(HandlerRegistry& r) {
  RegisterCoreHandlers(r);
  RegisterFileHandlers(r);
  RegisterIniRegistryHandlers(r);
  RegisterStringDateHandlers(r);
  RegisterProcessHandlers(r);
  RegisterRegexEncodingHandlers(r);
  RegisterEnvironmentHandlers(r);
  RegisterClipboardHandlers(r);
  RegisterSoundHandlers(r);
  RegisterWaitReadyHandlers(r);
  RegisterWindowHandlers(r);
  RegisterInputHandlers(r);
  RegisterScreenHandlers(r);
  RegisterEventHandlers(r);
  RegisterScreenTextHandlers(r);
  RegisterNetHandlers(r);
  RegisterBrowserHandlers(r);
  RegisterLibraryHandlers(r);
  RegisterDdeHandlers(r);
  RegisterDatabaseHandlers(r);
  RegisterSpreadsheetHandlers(r);
  RegisterBoxHandlers(r);
  RegisterControlItemHandlers(r);
  RegisterTrayHandlers(r);
  RegisterDialogHandlers(r);
  RegisterControlHandlers(r);
}

}  // namespace tw
