// The run of the embedded script.
#include "startup/embedded_run.h"

#include <cstdio>

#include "interp/engine.h"
#include "startup/backends.h"
#include "startup/engine_icon_setup.h"
#include "startup/script_cipher.h"
#include "startup/switches.h"

namespace tw::startup {

int RunEmbeddedScript(const EmbeddedRun& run) {
  const std::string commandLine = JoinCommandLine(run.args);
  const Switches switches = ParseSwitches(run.args, commandLine, run.embeddedCommandLine);
  // FIXME: hide the engine's windows (hide, and rehideOnActivate on every activation). Without
  // a display Ctrl+C is the stop key; keepLogOpen and pauseOptions are read by the run loop.

  // What remains of the embedded command line without its window switches is the script's
  // parameter text, and also the embedded command line the run sees from now on.
  const std::string params = ScriptParameterText(run.embeddedCommandLine);
  const std::vector<std::string> lines = DecipherScriptLines(run.scriptPayload);

  Backends backends = MakeBackends({});
  SetUpEngineIcon(backends, switches, run.iconFile);
  EngineOptions o;
  o.args = run.args;
  o.firstScriptArg = 0;
  o.commandLine = commandLine;
  o.embeddedCommandLine = params;
  o.exePath = run.exePath;
  o.ui = backends.ui.get();
  o.desktop = backends.desktop.get();
  InstallInterruptHandler();
  Engine engine(o);
  if (!switches.noStopKey) ConnectStopAndPauseKeys(engine);
  engine.RunScript3(run.exePath, RunKind::Embedded, "0", "", params, &lines);
  std::fflush(stdout);
  return engine.exit_code();
}

}  // namespace tw::startup
