// Handlers of the library family: loading, calling and releasing shared libraries, and the hooks
// that give import files their commands.
#include "commands/families.h"
#include "commands/libraries/imports.h"
#include "commands/libraries/library_call.h"
#include "commands/libraries/loaded_libraries.h"
#include "interp/engine.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw {

namespace {

// LibLoad>library,result: the handle, 0 when the library cannot be loaded.
void vrLoadLibLoader(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 2);
  // A missing result name becomes an empty string instead of an index past the end.
  f.resize(2);
  const std::string name = e.GetVariable(f[0]);
  libraries::OpenedLibrary lib = libraries::OpenLibrary(name, e.EngineDir());
  if (!lib.handle) {
    libraries::ReportLibraryProblem(e, "LibLoad " + name, lib.error);
    e.PutVariable(f[1], "0");
    return;
  }
  // LibFunc and LibFree accept only remembered numbers, so the handle is counted before the script
  // sees it. Loading the same library twice counts twice and takes two LibFree calls to release.
  libraries::RememberHandle(lib.handle);
  e.PutVariable(f[1], std::to_string(libraries::HandleNumber(lib.handle)));
}

// LibFree>handle
void vrLoadLibFree(Engine& e, const std::string& params) {
  const std::string text = e.GetVariable(params);
  int64_t number = 0;
  // The number is released only if the text parsed; unreadable text and unknown numbers end in the
  // same report.
  if (!TryTextToInt64(std::string(TrimBlanks(text)), number) || !libraries::ReleaseHandle(static_cast<uint64_t>(number)))
    libraries::ReportLibraryProblem(e, "LibFree " + text, "no library was loaded with that handle");
}

void vrLoadLibA(Engine& e, const std::string& params) { libraries::CallLibraryFunction(e, params, false); }
void vrLoadLibW(Engine& e, const std::string& params) { libraries::CallLibraryFunction(e, params, true); }

// Fits the stop hook's signature; the terminate list is shared by the process, so the engine is
// not needed.
void TerminateOnStop(Engine&) { libraries::CallTerminateFunctions(); }

}  // namespace

void RegisterLibraryHandlers(HandlerRegistry& r) {
  static const HandlerDef defs[] = {
      {"vrLoadLibLoader", vrLoadLibLoader},
      {"vrLoadLibA", vrLoadLibA},
      {"vrLoadLibW", vrLoadLibW},
      {"vrLoadLibFree", vrLoadLibFree},
  };
  r.Add(defs);
  // LoadImports fills the terminate list at the start of a run, and the stop hook later calls and
  // empties it.
  r.AddRunStartHook(libraries::LoadImports);
  r.AddLineHook(libraries::CallImportedCommand);
  r.AddStopHook(TerminateOnStop);
}

}  // namespace tw
