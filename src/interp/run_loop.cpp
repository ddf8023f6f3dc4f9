// The run loop: preparing a run, the line cycle, and the end of a run.
#include <sched.h>

#include <charconv>

#include "interp/command_table.h"
#include "interp/engine.h"
#include "interp/handler_registry.h"
#include "interp/interpreter.h"
#include "interp/param_split.h"
#include "interp/recognition.h"
#include "interp/script_file.h"
#include "interp/script_limits.h"
#include "interp/script_lines.h"
#include "interp/text.h"

namespace tw {

namespace {

// Whether `s` is the one character `c` (cheaper than comparing with a literal on every line).
bool IsText(const std::string& s, char c) { return s.size() == 1 && s[0] == c; }

bool IsNullDevice(const std::string& f) {
  std::string u = UpperAscii(f);
  return u == "\\DEV\\NUL" || u == "/DEV/NULL";
}

// Makes `run` the engine's current run for its lifetime.
class CurrentRun {
 public:
  CurrentRun(Run*& slot, Run* run) : m_slot(slot), m_saved(slot) { slot = run; }
  ~CurrentRun() { m_slot = m_saved; }

 private:
  Run*& m_slot;
  Run* m_saved;
};

void SetLineNum(VariableStore& vs, long number) {
  Scope& s0 = vs.scope(0);
  if (s0.empty()) return;
  s0.at(kLineNum).LineNum = static_cast<int32_t>(number);
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, number).ptr;
  s0.AssignValue(kLineNum, std::string_view(buf, static_cast<size_t>(end - buf)));
}

std::string StartStopText(const Engine& e, const Run& run, bool start) {
  std::string word = start ? "Started Macro" : "Finished Macro";
  switch (run.kind) {
    case RunKind::Embedded: return word + " : " + e.options().exePath;
    case RunKind::File: return word + " : " + run.scriptName;
    case RunKind::Code: return word;
  }
  return word;
}

bool WriteStartStop(Engine& e, const Run& run) {
  if (run.lg == "0") return false;
  if (run.kind == RunKind::Embedded) return true;
  return e.Setting(HotSetting::kWriteLogFile) != "0";
}

// The line with positional field `secret` of its parameters replaced by "****" before anything
// is resolved, so the log never shows the value a variable gives it (a password).
std::string WithSecretHidden(const std::string& line, size_t secret) {
  const size_t gt = line.find('>');
  if (secret == std::string::npos || gt == std::string::npos) return line;
  std::vector<std::string> fields = SplitPositional(std::string_view(line).substr(gt + 1), secret + 2);
  if (fields.size() <= secret) return line;
  fields[secret] = "****";
  std::string text = line.substr(0, gt + 1);
  for (size_t i = 0; i < fields.size(); ++i) text += (i ? "," : "") + fields[i];
  return text;
}

// The line as the log shows it: resolved, without leading blanks, its secret field hidden.
// Resolution may raise (an expression past a bound); the log then shows the line as written,
// and the line reports it.
std::string LoggedLine(Engine& e, const std::string& rawLine, size_t secret) {
  const std::string line = WithSecretHidden(rawLine, secret);
  try {
    return std::string(TrimLeftBlanks(e.GetVariable(line)));
  } catch (const std::exception&) {
    return std::string(TrimLeftBlanks(line));
  }
}

}  // namespace

// The pause key paused the run. With -PAUSE_OPTIONS the person is asked whether to end it; on
// No, and without the switch, the run waits for the pause key again. A stop requested during
// the pause ends the run once the pause is over, without running the waiting line.
static void PauseStep(Engine& e, const RunState& rs) {
  const EngineOptions& o = e.options();
  if (o.commandLine.find("-PAUSE_OPTIONS") != std::string::npos ||
      o.embeddedCommandLine.find("-PAUSE_OPTIONS") != std::string::npos) {
    platform::BoxAnswer answer = e.ownBoxes().MessageDlg("Paused.\r\nLog File: " + rs.LogF + "\r\nDo you want to terminate?",
                                                   platform::BoxType::Information,
                                                   platform::kButtonYes | platform::kButtonNo);
    if (answer == platform::BoxAnswer::Yes) {
      e.Stop("the answer to the pause question");
      return;
    }
  }
  while (e.paused()) {
    e.ProcessMessages();
    e.WaitForWake(50);
  }
}

// The run itself (embedded, file or code run) on the current store.
std::string RunScript2(Engine& e, Run& run, Run*& current, const std::string& params) {
  CurrentRun guard(current, &run);
  VariableStore& vs = *run.store;
  RunState& rs = vs.run;
  bool code = run.kind == RunKind::Code;

  rs.NumErrors = 0;
  rs.Terminated = false;
  rs.Debug = 0;
  if (vs.scope(0).empty()) e.PutVariable("_LINE_NUM", "0");
  else SetLineNum(vs, 0);
  e.mouseButtonsSwapped = e.desktop().pointer().ButtonsSwapped();
  bool screenSaverDisabled = false;
  if (!code) {
    e.desktop().session().WakeScreen();
    screenSaverDisabled = e.desktop().session().DisableScreenSaver();
  }

  if (run.kind == RunKind::File) {
    if (ScriptFileLoad load = LoadScriptFile(run.scriptName, run.lines); !load.ok()) {
      run.loadFailed = true;
      e.ownBoxes().MessageDlg(load.Message(run.scriptName), platform::BoxType::Warning, platform::kButtonOK);
      if (screenSaverDisabled) e.desktop().session().EnableScreenSaver();  // undo what preparation did
      return std::string();
    }
  }
  e.set_paused(false);
  if (!code) {
    DoVarAssigns(e, params, run.scriptName, run.kind == RunKind::Embedded);
    if (e.IsSet("LOGFILE")) {
      run.logFile = e.Setting("LOGFILE");
      if (IsNullDevice(run.logFile)) run.logFile = "/dev/null";
      else run.lg = "3";
    }
  }
  rs.LogF = run.logFile;
  rs.lg = run.lg;
  rs.pg = run.pg;
  if (WriteStartStop(e, run)) e.LogStep(StartStopText(e, run, true));
  e.CurForeground = e.desktop().windows().Foreground();
  if (!code)
    for (EngineHookFn hook : Handlers().RunStartHooks()) hook(e);
  if (!run.startSub.empty()) CallSubroutine(e, run, run.startSub);

  uint32_t cycles = 0;
  while (run.ptr < static_cast<long>(run.lines.size()) && !e.StopRequested()) {
    if ((++cycles & 1023) == 0) sched_yield();
    if (e.paused()) PauseStep(e, rs);
    e.ProcessMessages();
    if (!e.CountLine()) {
      e.Stop("the limit of lines a run may execute");
      break;
    }
    long index = run.ptr;
    size_t ix = static_cast<size_t>(index);
    // The line is read in place and compiled on its first run. An Include> line replaces
    // itself, so it runs from a copy.
    if (run.compiled.size() != run.lines.size()) run.compiled.resize(run.lines.size());
    CompiledLine* cl = &run.compiled[ix];
    if (!cl->ready) CompileLine(run.lines[ix], *cl);
    const std::string* line = &run.lines[ix];
    std::string includeLine;
    CompiledLine includeCompiled;
    if (cl->include) {
      includeLine = *line;
      line = &includeLine;
      CompileLine(includeLine, includeCompiled);
      cl = &includeCompiled;
    }
    ++run.ptr;
    SetLineNum(vs, run.ptr);
    if (e.StopRequested()) continue;
    // _WRITE_LOG_FILE is read where each line is logged, so a line that switches logging logs
    // its own END line by the new value.
    auto logLines = [&] { return IsText(run.lg, '3') && e.Setting(HotSetting::kWriteLogFile) != "0"; };
    // Only a logged line looks up its secret field, so lines cost nothing more with the log off.
    const CommandDef* def = cl->def;
    auto secret = [def] { return def ? Handlers().SecretField(def->handler) : std::string::npos; };
    if (logLines()) e.LogStep("START: " + LoggedLine(e, *line, secret()));
    uint32_t stepDelay = e.StepDelay();
    if (stepDelay != 0) e.VRWait(static_cast<int32_t>(stepDelay));
    if (cl->blockCommentStart || cl->lineComment) HandleComments(e, run, *line);
    for (LineHookFn hook : Handlers().LineHooks()) hook(e, *line);
    if (cl->include && (!e.options().allowCode || e.options().allowCode("INC"))) HandleInclude(e, run, *line);
    if (cl->packed == PackedCode("EXI")) {
      std::string_view t = LineT(*line);
      size_t gt = t.find('>');
      std::string arg = gt == std::string_view::npos ? std::string() : std::string(t.substr(gt + 1));
      e.set_exit_code(static_cast<int>(MyStrToIntSigned(e.GetVariable(arg))));
      // The run's dialogs close with the rest of its family state when the run ends below.
      rs.Terminated = true;
    }
    if (rs.Terminated) break;
    Dispatch(e, run, *cl, *line);
    if (logLines()) e.LogStep("  END: " + LoggedLine(e, *line, secret()));
    if (!IsText(run.lg, '0') && IsText(e.Setting(HotSetting::kDumpVars), '1')) WriteVariableDump(e);
  }

  if (!code) {
    vs.families.ReleaseAll(e);
  }
  if (WriteStartStop(e, run)) e.LogStep(StartStopText(e, run, false));
  if (!code && rs.MyLog) {
    std::fclose(rs.MyLog);
    rs.MyLog = nullptr;
  }
  if (screenSaverDisabled) e.desktop().session().EnableScreenSaver();
  return e.GetVariable("%MACRO_RESULT%");
}

namespace {

// Counts the runs active one inside the other.
class NestedRun {
 public:
  explicit NestedRun(int& nesting) : m_nesting(nesting) { ++m_nesting; }
  ~NestedRun() { --m_nesting; }
  NestedRun(const NestedRun&) = delete;
  NestedRun& operator=(const NestedRun&) = delete;

 private:
  int& m_nesting;
};

std::string NestingLimitText(const std::string& what) {
  return "Too many runs inside one another (at most " + std::to_string(kMaxRunNesting) + "): " + what;
}

}  // namespace

Engine::RunResult Engine::RunScript3(const std::string& scriptName, RunKind kind, const std::string& lg,
                                     const std::string& logFile, const std::string& params,
                                     const std::vector<std::string>* embeddedLines, const std::string& pg) {
  if (m_runNesting >= kMaxRunNesting) {
    PerformError(NestingLimitText(scriptName));
    RunResult refused;
    refused.loaded = false;
    refused.refused = true;
    return refused;
  }
  NestedRun nested(m_runNesting);
  VariableStore store;
  store.run.starttime = std::chrono::steady_clock::now();
  store.run.MacroName = kind == RunKind::Embedded ? m_options.exePath.substr(m_options.exePath.rfind('/') + 1) : scriptName;
  Run run;
  run.kind = kind;
  run.scriptName = scriptName;
  run.lg = lg.empty() ? "0" : lg;
  run.pg = pg;
  run.logFile = logFile;
  run.store = &store;
  run.events = &run.ownEvents;
  if (embeddedLines) run.lines = *embeddedLines;
  if (kind != RunKind::Code) {
    m_stopRequested = false;
    m_stoppedBy.clear();
  }
  RunResult r;
  r.result = RunScript2(*this, run, m_run, params);
  r.linesExecuted = store.run.LinesExecuted;
  r.numErrors = store.run.NumErrors;
  r.loaded = !run.loadFailed;
  if (m_stopRequested) r.stoppedBy = m_stoppedBy;
  if (kind != RunKind::Code)
    for (EngineHookFn hook : Handlers().RunEndHooks()) hook(*this);
  return r;
}

std::string Engine::RunCode(const std::string& codeText, const std::string& startSub) {
  if (!m_run) return std::string();
  if (m_runNesting >= kMaxRunNesting) {
    PerformError(NestingLimitText("code run of " + startSub));
    return std::string();
  }
  NestedRun nested(m_runNesting);
  Run run;
  run.kind = RunKind::Code;
  run.scriptName = m_run->scriptName;
  run.lines = SplitLines(codeText);
  run.startSub = startSub;
  run.lg = m_run->lg;
  run.pg = m_run->pg;
  run.logFile = m_run->logFile;
  run.store = m_run->store;
  run.events = m_run->events;
  return RunScript2(*this, run, m_run, "");
}

}  // namespace tw
