// The engine's verbs for people writing scripts.
#include "startup/verbs.h"

#include <climits>
#include <cstdio>

#include "commands/screen/flight_recorder.h"
#include "interp/command_table.h"
#include "interp/engine.h"
#include "interp/handler_registry.h"
#include "startup/backends.h"
#include "startup/engine_icon_setup.h"
#include "startup/reference_data.h"
#include "startup/switches.h"

namespace tw::startup {

// Lists the command table and runs script files from the command line. The listing joins three
// sources: the command table, the registered handlers and the reference data. A run goes from
// options to backends to engine options to the engine, and then turns the result into an exit
// status. Status 2 is given for a bad command line or a failed setup, before any of the script has
// run.
const char kUsage[] =
    "usage: tarnwick run [--sim-desktop DESKTOP.ini | --headless] [--fail-on-error] [--unattended]\n"
    "                    [--record-errors DIR] FILE.scp [/name=value ...]\n"
    "                                                  run a script file; --sim-desktop runs it\n"
    "                                                  against the simulated desktop described in\n"
    "                                                  DESKTOP.ini and prints every desktop action\n"
    "                                                  (other commands still act for real);\n"
    "                                                  --headless on a private virtual X server;\n"
    "                                                  --fail-on-error exits with 1 when the script\n"
    "                                                  reported errors and did not set the exit code,\n"
    "                                                  with 3 when it was stopped (stop key, Ctrl+C);\n"
    "                                                  --unattended answers the engine's own boxes\n"
    "                                                  (errors, messages, the pause question) with\n"
    "                                                  their default and writes them on standard error;\n"
    "                                                  --record-errors saves a screen picture and\n"
    "                                                  the last 50 log lines to DIR for every error\n"
    "       tarnwick check FILE.scp                    report what the script would meet, without\n"
    "                                                  running it (FILE:LINE: warning|error: text);\n"
    "                                                  exit status 1 when an error was found\n"
    "       tarnwick -COMPILE FILE.scp DEST [-DEL] [-QUIET] [-OPTS:TEXT [-ICON:FILE.ico]]\n"
    "                                                  package a script as the executable DEST\n"
    "       tarnwick help [KEYWORD | CODE | FAMILY]    the commands by family, or one command's entry\n"
    "       tarnwick --commands                        every command: code, built or not, minimum\n"
    "                                                  parameters, keywords\n"
    "       tarnwick --version                         the engine's version\n"
    "       tarnwick --help                            this text\n";

int ListCommandsVerb() {
  int built = 0, total = 0;
  for (const CommandDef& d : CommandTable()) {
    // Whether a command is built is asked of the handler registry, not of the reference entry's
    // own flag.
    const bool has = Handlers().Find(d.handler) != nullptr;
    std::string keywords;
    // A command without a reference entry is still listed, with its keywords left blank.
    if (const ReferenceEntry* e = FindTableReference(d.code))
      for (const std::string& k : KeywordsOf(*e)) keywords += (keywords.empty() ? "" : ", ") + k;
    std::printf("%-3s  %-9s  min %d  %s\n", d.code, has ? "built" : "not-built", d.minimum, keywords.c_str());
    ++total;
    built += has;
  }
  std::printf("%d of %d commands are built; `tarnwick help KEYWORD` describes one\n", built, total);
  return 0;
}

int RunFileVerb(const std::vector<std::string>& args, const std::string& exePath) {
  BackendRequest request;
  bool failOnError = false;
  bool unattended = false;
  std::string recordFolder;
  // args[0] is the program and args[1] the verb, so options start at 2. After the loop this is the
  // index of the script file.
  size_t script = 2;
  // Options end at the first argument that does not start with "--", so whatever follows the
  // script file is never read as one.
  while (script < args.size() && args[script].rfind("--", 0) == 0) {
    // An option that takes a value needs one more argument. As the last argument it matches no
    // branch and ends in the unknown option message.
    if (args[script] == "--sim-desktop" && script + 1 < args.size()) {
      request.simDesktopFile = args[script + 1];
      script += 2;
    } else if (args[script] == "--record-errors" && script + 1 < args.size()) {
      recordFolder = args[script + 1];
      script += 2;
    } else if (args[script] == "--headless") {
      request.headless = true;
      ++script;
    } else if (args[script] == "--fail-on-error") {
      failOnError = true;
      ++script;
    } else if (args[script] == "--unattended") {
      unattended = true;
      ++script;
    } else {
      std::fprintf(stderr, "tarnwick: unknown option %s\n%s", args[script].c_str(), kUsage);
      return 2;
    }
  }
  if (script >= args.size()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Backends backends = MakeBackends(request);
  if (!backends.error.empty()) {
    std::fprintf(stderr, "tarnwick: %s\n", backends.error.c_str());
    return 2;
  }
  // A file run has no embedded command line, hence the empty text: switches come from the
  // process's arguments alone.
  SetUpEngineIcon(backends, ParseSwitches(args, JoinCommandLine(args), ""), std::string());
  EngineOptions o;
  o.exePath = exePath;
  o.args.push_back(args[0]);
  // The script sees the program and what follows its file. With "tarnwick run --headless a.scp
  // /x=1" script is 3, and the script's arguments are "tarnwick" and "/x=1".
  o.args.insert(o.args.end(), args.begin() + static_cast<long>(script) + 1, args.end());
  o.firstScriptArg = 0;
  // The whole line, with the verb and its options, unlike the shortened args.
  o.commandLine = JoinCommandLine(args);
  o.ui = backends.ui.get();
  // Options hold plain pointers to this object and into backends. Both are declared before the
  // engine and so are destroyed after it; keep that order.
  platform::ConsoleUi console;
  if (unattended) o.ownBoxes = &console;
  o.desktop = backends.desktop.get();
  if (!recordFolder.empty()) {
    std::string error;
    // Has to come before the engine is constructed from o.
    if (!screen::InstallFlightRecorder(o, recordFolder, error)) {
      std::fprintf(stderr, "tarnwick: --record-errors: %s\n", error.c_str());
      return 2;
    }
  }
  InstallInterruptHandler();
  Engine engine(o);
  const std::string& line = o.commandLine;
  // The same substring rule as in ParseSwitches: the text counts wherever it stands, even inside a
  // path or parameter value.
  if (line.find("-NOSTOPKEY") == std::string::npos && line.find("/NOSTOPKEY") == std::string::npos)
    ConnectStopAndPauseKeys(engine);
  // A marker in place of the code tells whether the script set one itself (Exit>). A script that
  // sets this very value ends with status 0 either way, as only its low byte reaches the parent.
  constexpr int kUnset = INT_MIN;
  engine.set_exit_code(kUnset);
  Engine::RunResult r = engine.RunScript3(args[script], RunKind::File, "0", "", "");
  // Pushes out buffered script output before the messages below go to standard error.
  std::fflush(stdout);
  // A script that could not be read ran nothing: that is a failure, whatever Exit> would say.
  if (!r.loaded) return 1;
  // Read once here, since the marker itself must not be returned as a status.
  const bool exitSet = engine.exit_code() != kUnset;
  if (!r.stoppedBy.empty()) std::fprintf(stderr, "tarnwick: the run was stopped by %s\n", r.stoppedBy.c_str());
  // Unattended runs ask for errors and stops to show in the exit status; Exit> still has the
  // last word.
  if (failOnError && !exitSet && r.numErrors > 0) return 1;
  // Errors are tested first, so a run with two errors that was then stopped ends with 1, not 3.
  // Without --fail-on-error both cases end with 0 unless the script set a code.
  if (failOnError && !exitSet && !r.stoppedBy.empty()) return 3;
  return exitSet ? engine.exit_code() : 0;
}

}  // namespace tw::startup
