// The engine's verbs for people writing scripts.
#include "startup/verbs.h"

#include <cstdio>

#include "interp/command_table.h"
#include "interp/engine.h"
#include "interp/handler_registry.h"
#include "startup/switches.h"

namespace tw::startup {

const char kUsage[] =
    "usage: tarnwick run FILE.scp [/name=value ...]   run a script file\n"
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
  if (args.size() < 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  platform::ConsoleUi ui;
  platform::NoDesktop desktop;
  EngineOptions o;
  o.exePath = exePath;
  o.args.push_back(args[0]);
  o.args.insert(o.args.end(), args.begin() + 3, args.end());
  o.firstScriptArg = 0;
  o.commandLine = JoinCommandLine(args);
  o.ui = &ui;
  o.desktop = &desktop;
  InstallInterruptHandler();
  Engine engine(o);
  Engine::RunResult r = engine.RunScript3(args[2], RunKind::File, "0", "", "");
  std::fflush(stdout);
  // A script that could not be read ran nothing: that is a failure, whatever Exit> would say.
  if (!r.loaded) return 1;
  return engine.exit_code();
}

}  // namespace tw::startup
