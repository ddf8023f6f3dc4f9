// Commands of the interpreter core: Macro, Wait, SOWrite, SOWriteLn, Timer, Assigned.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "commands/families.h"
#include "interp/engine.h"
#include "interp/interpreter.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw {

// Script commands arrive here as raw parameter text; the handlers expand it with GetVariable and
// answer through PutVariable, a nested run or standard output. RegisterCoreHandlers stores them
// under the names by which the dispatcher finds them, then adds the Let and variable families. The
// dispatcher turns an exception that escapes a handler into a script error, and the run goes on.
void RegisterLetHandlers(HandlerRegistry& r);
void RegisterVariableHandlers(HandlerRegistry& r);

namespace {

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Macro>name[/parameters]
void vrRunMacro(Engine& e, const std::string& params) {
  std::string all = e.GetVariable(params);
  std::string name, parms = "0";
  size_t slash = all.find('/');
  // A path's own slashes are not the parameter separator: the separator is the first "/"
  // that follows the ".scp" of a path, or the first "/" of a bare name.
  size_t scp = UpperAscii(all).find(".SCP");
  // With "/a/b.scp/x=1" the ".SCP" is at 4, so the separator is the slash at 8 and the parameters
  // are "x=1". If no slash follows, npos makes the whole text the path.
  if (scp != std::string::npos) slash = all.find('/', scp);
  if (slash == std::string::npos) {
    name = e.GetVariable(TrimBlanks(all));
  } else {
    name = e.GetVariable(TrimBlanks(std::string_view(all).substr(0, slash)));
    parms = e.GetVariable(all.substr(slash + 1));
  }
  // A bare "demo" becomes demo.scp in the engine's directory; a name already containing ".scp"
  // stays as given, so a relative one resolves against the working directory.
  if (UpperAscii(name).find(".SCP") == std::string::npos) name = e.EngineDir() + "/" + name + ".scp";
  if (!FileExists(name)) {
    e.PerformError("Macro, " + name + ", specified in Macro> command Does Not Exist");
    return;
  }
  RunState& rs = e.run0();
  std::string logFile = e.run().logFile;
  std::string lg = e.run().lg, pg = e.run().pg;
  Engine::RunResult r = e.RunScript3(name, RunKind::File, lg, logFile, parms, nullptr, pg);
  (void)rs;
  if (r.refused) return;  // the error is reported; MACRO_RESULT keeps its value
  // An unset variable reads back as its own reference text, which is stored here as empty.
  e.PutVariable("MACRO_RESULT", r.result == "%MACRO_RESULT%" ? std::string() : r.result);
}

// Wait>seconds
void vrDoWait(Engine& e, const std::string& params) {
  std::string v = e.GetVariable(params);
  double secs = 0;
  // Text that is not a number ends the command without a wait or an error.
  if (!TryTextToFloat(v, '.', secs)) return;
  double ms = std::nearbyint(secs * 1000.0);
  // "1.5" waits 1500 ms and "0.0004" rounds to 0, so it does not wait. The cap keeps the cast
  // within int64_t.
  if (ms > 0) e.VRWait(static_cast<int64_t>(std::min(ms, 9.0e15)));
}

void WriteOut(Engine& e, const std::string& text, bool newline) {
  std::FILE* out = e.out();
  std::fwrite(text.data(), 1, text.size(), out);
  if (newline) std::fputc('\n', out);
  if (std::fflush(out) != 0 || std::ferror(out)) {
    // The error flag is sticky: left set, it would make later successful writes report this
    // failure again.
    std::clearerr(out);
    e.PerformError("I/O error writing to standard output");
  }
}

// SOWrite>text
void ConsoleWrite(Engine& e, const std::string& params) { WriteOut(e, e.GetVariable(params), false); }
// SOWriteLn>text
void ConsoleWriteLn(Engine& e, const std::string& params) { WriteOut(e, e.GetVariable(params), true); }

// Timer>result
void vrTimer(Engine& e, const std::string& params) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - e.run0().starttime).count();
  e.PutVariable(params, std::to_string(ms));
}

// Assigned>name,result
void vrAssigned(Engine& e, const std::string& params) {
  auto f = SplitPositional(params, 2);
  if (f.size() < 2) return;
  const std::string& result = f[1];
  e.PutVariable(result, "FALSE");
  // References inside the name resolve, as in Let (Assigned>row_%i%,r asks about row_3).
  const std::string name = f[0].find('%') != std::string::npos ? e.GetVariable(f[0], false) : f[0];
  std::string upper = UpperAscii(name);
  if (e.vars().scope(0).Find(upper) >= 0) e.PutVariable(result, "TRUE");
  for (const std::string& a : e.ScriptArgs()) {
    if (a.empty() || a[0] != '/') continue;
    size_t eq = a.find('=');
    // "/row=3" has "=" at 4, giving "row"; "/=3" and arguments without "=" give an empty name and
    // are skipped.
    std::string n = eq == std::string::npos ? std::string() : a.substr(1, eq - 1);
    if (!n.empty() && UpperAscii(n) == upper) e.PutVariable(result, "TRUE");
  }
}

}  // namespace

void RegisterCoreHandlers(HandlerRegistry& r) {
  static const HandlerDef defs[] = {
      {"vrRunMacro", vrRunMacro},     {"vrDoWait", vrDoWait}, {"ConsoleWrite", ConsoleWrite},
      {"ConsoleWriteLn", ConsoleWriteLn}, {"vrTimer", vrTimer}, {"vrAssigned", vrAssigned},
  };
  // The dispatcher looks up the table's handlers once and keeps the results, so registration must
  // come before the first table command runs.
  r.Add(defs);
  RegisterLetHandlers(r);
  RegisterVariableHandlers(r);
}

}  // namespace tw
