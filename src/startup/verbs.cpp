// The engine's verbs for people writing scripts.
#include "startup/verbs.h"

#include <cstdio>

#include "commands/screen/flight_recorder.h"
#include "interp/command_table.h"
#include "interp/engine.h"
#include "interp/handler_registry.h"
#include "startup/backends.h"
#include "startup/switches.h"

namespace tw::startup {

const char kUsage[] =
    "usage: tarnwick run [--sim-desktop DESKTOP.ini | --headless] [--record-errors DIR] FILE.scp [/name=value ...]\n"
    "                                                  run a script file; --sim-desktop runs it\n"
    "                                                  against the simulated desktop described in\n"
    "                                                  DESKTOP.ini and prints every desktop action\n"
    "                                                  (other commands still act for real);\n"
    "                                                  --headless on a private virtual X server;\n"
    "                                                  --record-errors saves a screen picture and\n"
    "                                                  the last 50 log lines to DIR for every error\n"
    "       tarnwick -COMPILE FILE.scp DEST [-DEL] [-QUIET] [-OPTS:TEXT [-ICON:FILE.ico]]\n"
    "                                                  package a script as the executable DEST\n"
    "       tarnwick --commands                        list every command code and whether it is built\n"
    "       tarnwick --help                            this text\n";

int ListCommandsVerb() {
  int built = 0, total = 0;
  for (const CommandDef& d : CommandTable()) {
    bool has = Handlers().Find(d.handler) != nullptr;
    std::printf("%-3s  %-32s min %d  %s\n", d.code, d.handler, d.minimum, has ? "built" : "missing");
    ++total;
    built += has;
  }
  std::printf("%d of %d codes have a handler\n", built, total);
  return 0;
}

int RunFileVerb(const std::vector<std::string>& args, const std::string& exePath) {
  BackendRequest request;
  std::string recordFolder;
  size_t script = 2;
  while (script < args.size() && args[script].rfind("--", 0) == 0) {
    if (args[script] == "--sim-desktop" && script + 1 < args.size()) {
      request.simDesktopFile = args[script + 1];
      script += 2;
    } else if (args[script] == "--record-errors" && script + 1 < args.size()) {
      recordFolder = args[script + 1];
      script += 2;
    } else if (args[script] == "--headless") {
      request.headless = true;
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
  EngineOptions o;
  o.exePath = exePath;
  o.args.push_back(args[0]);
  o.args.insert(o.args.end(), args.begin() + static_cast<long>(script) + 1, args.end());
  o.firstScriptArg = 0;
  o.commandLine = JoinCommandLine(args);
  o.ui = backends.ui.get();
  o.desktop = backends.desktop.get();
  if (!recordFolder.empty()) {
    std::string error;
    if (!screen::InstallFlightRecorder(o, recordFolder, error)) {
      std::fprintf(stderr, "tarnwick: --record-errors: %s\n", error.c_str());
      return 2;
    }
  }
  InstallInterruptHandler();
  Engine engine(o);
  const std::string& line = o.commandLine;
  if (line.find("-NOSTOPKEY") == std::string::npos && line.find("/NOSTOPKEY") == std::string::npos)
    ConnectStopAndPauseKeys(engine);
  Engine::RunResult r = engine.RunScript3(args[script], RunKind::File, "0", "", "");
  std::fflush(stdout);
  // A script that could not be read ran nothing: that is a failure, whatever Exit> would say.
  if (!r.loaded) return 1;
  return engine.exit_code();
}

}  // namespace tw::startup
