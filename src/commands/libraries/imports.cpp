// Import files: loaded per run, called by command word, released at the end of the run.
#include "commands/libraries/imports.h"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "commands/ini_registry/ini_file.h"
#include "commands/libraries/foreign_call.h"
#include "commands/libraries/import_file.h"
#include "commands/libraries/library_call.h"
#include "commands/libraries/loaded_libraries.h"
#include "interp/engine.h"
#include "interp/family_state.h"
#include "interp/interpreter.h"
#include "interp/number_format.h"
#include "interp/text.h"

namespace tw::libraries {

namespace {

// One entry per import file that could be read, kept even when its library did not open; a null
// handle marks that case and also a library already released.
struct ImportedLibrary {
  std::string iniPath, libraryPath;
  void* handle = nullptr;
  std::string finalization;
};

// `library` is an index into ImportsState::libraries rather than a pointer, because that vector
// may reallocate while later files are loaded. Entries must therefore never be erased or reordered
// while records exist.
struct ImportRecord {
  size_t library;
  ImportedCommand command;
};

// Imported commands of every live run; while it is 0 a line costs one comparison here.
size_t g_liveRecords = 0;

// Calls a function of the library that takes no arguments, when the library exports it.
void CallNoArguments(Engine& e, void* handle, const std::string& function, const std::string& what) {
  // A missing handle, an empty name and a name the library does not export all pass silently; only
  // a function that was found and then failed is reported.
  if (!handle || function.empty()) return;
  void* fn = dlsym(handle, function.c_str());
  if (!fn) return;
  CallOutcome r = CallFunction(fn, ReturnKind::Int32, {});
  if (!r.ok)
    e.PerformError("Error Calling DLL: " + what + " " + function + " failed. Message: " + r.error);
}

class ImportsState : public FamilyState {
 public:
  std::vector<ImportedLibrary> libraries;
  std::unordered_map<std::string, ImportRecord> records;

  // The first command of a name wins: emplace leaves an existing record alone. The global count
  // rises only on a real insertion, so that RunEnded can subtract records.size() exactly.
  void Add(ImportRecord r) {
    const std::string name = r.command.name;
    if (records.emplace(name, std::move(r)).second) ++g_liveRecords;
  }

  // FreeImports: each library's finalization function once, then the library once.
  void RunEnded(Engine& e) override {
    // The count must be lowered before the records are cleared, while their number is still known.
    g_liveRecords -= records.size();
    records.clear();
    for (ImportedLibrary& lib : libraries) {
      if (!lib.handle) continue;
      // Finalization runs while the library is still held, since its address comes from the
      // handle. Clearing the handle afterwards makes a second pass skip this library.
      CallNoArguments(e, lib.handle, lib.finalization, "the finalization function");
      ReleaseHandle(HandleNumber(lib.handle));
      lib.handle = nullptr;
    }
  }
};

// The length test leaves out a file named just ".ini", which has no base name to build a library
// path from.
bool EndsWithIni(const std::string& name) {
  return name.size() > 4 && EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".ini");
}

}  // namespace

std::string ImportsFolder(const Engine& e) {
  const char* env = std::getenv("TARNWICK_IMPORTS");
  if (env && *env) return env;
  return e.EngineDir() + "/imports";
}

void LoadImports(Engine& e) {
  // Sandboxed runs (fuzzing, dry runs) that may not call libraries load nothing either.
  if (e.options().allowCode && !e.options().allowCode("LIB")) return;
  const std::string folder = ImportsFolder(e);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (EndsWithIni(name)) names.push_back(name);
  }
  closedir(dir);
  if (names.empty()) return;
  // readdir gives no fixed order. Sorting by bytes makes the order of initialization, and which
  // file wins a duplicated command word, the same on each run.
  std::sort(names.begin(), names.end());

  ImportsState& state = e.Family<ImportsState>();
  for (const std::string& name : names) {
    const std::string iniPath = folder + "/" + name;
    std::string bytes;
    if (int err = ReadFileBytes(iniPath, bytes); err != 0) {
      ReportLibraryProblem(e, "Import file " + iniPath, std::string("cannot be read: ") + std::strerror(err));
      continue;
    }
    const ImportFile file = ReadImportFile(bytes);
    ImportedLibrary lib;
    lib.iniPath = iniPath;
    // Drops the four characters of the extension in whatever case: "/x/Tools.INI" gives
    // "/x/Tools.so".
    lib.libraryPath = iniPath.substr(0, iniPath.size() - 4) + ".so";
    lib.finalization = file.finalization;
    OpenedLibrary opened = OpenLibrary(lib.libraryPath, e.EngineDir());
    if (opened.handle) {
      lib.handle = opened.handle;
      RememberHandle(lib.handle);
    } else {
      // Its commands still exist and answer "Unable to load DLL", as a call of a missing
      // library does.
      ReportLibraryProblem(e, "Import file " + iniPath, opened.error);
    }
    state.libraries.push_back(lib);
    const size_t index = state.libraries.size() - 1;
    for (const ImportedCommand& c : file.commands) state.Add(ImportRecord{index, c});
    // The commands are already registered here, and they stay registered if the initialization
    // function fails.
    CallNoArguments(e, lib.handle, file.initialization, "the initialization function");
    if (lib.handle && !file.terminate.empty()) AddTerminate(lib.libraryPath, file.terminate, e.EngineDir());
  }
}

void CallImportedCommand(Engine& e, const std::string& line) {
  if (g_liveRecords == 0 || !e.HasRun()) return;
  ImportsState* state = e.vars().families.Find<ImportsState>();
  if (!state || state->records.empty()) return;
  const size_t gt = line.find('>');
  const std::string word(TrimBlanks(std::string_view(line).substr(0, gt)));
  auto it = state->records.find(word);
  if (it == state->records.end()) return;
  // Copies: the call runs script resolution, which may run code that changes the records.
  const ImportedCommand command = it->second.command;
  void* handle = state->libraries[it->second.library].handle;
  if (command.functionName.empty() || command.parms <= 0) return;

  const std::string params = PreprocessBracedParams(gt == std::string::npos ? std::string() : line.substr(gt + 1));
  std::vector<std::string> arguments;
  size_t start = 0;
  // Takes exactly `parms` comma-ended pieces; the rest is the result variable. With parms 2,
  // "a,b,r" gives a, b and result r. "a,r" stops after one piece, and "a,b,c,r" leaves "c,r" as
  // the result, so both are refused below.
  for (int k = 0; k < command.parms; ++k) {
    const size_t comma = params.find(',', start);
    if (comma == std::string::npos) break;
    arguments.push_back(params.substr(start, comma - start));
    start = comma + 1;
  }
  const std::string result = start <= params.size() ? params.substr(start) : std::string();
  if (static_cast<int>(arguments.size()) < command.parms || result.find(',') != std::string::npos) {
    ReportLibraryProblem(e, command.name,
                         "takes " + std::to_string(command.parms) +
                             " arguments and a result variable, each followed by a comma; nothing was called: " +
                             line);
    return;
  }
  if (!handle) {
    // The library of the import file could not be loaded (said when the run started).
    e.PutVariable(result, kUnableToLoad);
    return;
  }
  // Rebuilds the line as library call parameters, with the result variable ahead of the arguments:
  // handle,Fn,r,a,b.
  std::string text = std::to_string(HandleNumber(handle)) + "," + command.functionName + "," + result;
  for (const std::string& a : arguments) text += "," + a;
  CallLibraryFunction(e, text, false);

  for (size_t k = 0; k < arguments.size() && k < command.bufferResult.size(); ++k) {
    if (!command.bufferResult[k]) continue;
    // The text of argument K is read from the variable result_K, counted from 1: for result r and
    // the second argument, r_2.
    const std::string buffer = e.GetVariable(result + "_" + std::to_string(k + 1));
    int64_t length = 0;
    std::string returned = e.GetVariable(result);
    // A return value that is no whole number, or is negative, counts as length 0 and empties the
    // variable. A return of 5 with the buffer "Hello world" stores "Hello"; the length counts code
    // points, not bytes.
    if (!TryTextToInt64(std::string(TrimBlanks(returned)), length) || length < 0) length = 0;
    e.PutVariable(arguments[k], CodePointSubstr(buffer, 0, static_cast<size_t>(length)));
  }
}

}  // namespace tw::libraries
