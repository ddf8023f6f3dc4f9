// The engine: process-wide state, the runs, and the contract every command handler uses
// (GetVariable, PutVariable, PerformError, VRWait, the platform interfaces).
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interp/compiled_line.h"
#include "interp/variable_store.h"
#include "platform/desktop.h"
#include "platform/windows.h"
#include "platform/ui.h"

namespace tw {

enum class RunKind { Embedded, File, Code };

// A subroutine call frame.
struct SubFrame {
  std::string SubName;
  int32_t LineNum = 0;  // line pointer to return to
  std::string skiplabel;
};

// One event registration (OnEvent).
struct EventReg {
  std::string evType, evInfo, evExtra, evSub;
};

// One run of a script: its lines, line pointer and subroutine stack. Code runs use the store
// (and event list) of the run that owns them.
struct Run {
  RunKind kind = RunKind::File;
  std::string scriptName;
  std::vector<std::string> lines;
  long ptr = 0;  // index of the next line to run
  std::vector<SubFrame> subs;
  std::string startSub;  // code runs: the subroutine they started at
  std::string lg = "0";
  std::string pg = "0";
  std::string logFile;
  VariableStore* store = nullptr;
  std::vector<EventReg>* events = nullptr;
  // First lines of labels and subroutine headers by name, built on first use and dropped
  // whenever the line list changes; it answers exactly as a scan from the first line does.
  struct LineIndex {
    bool valid = false;
    std::unordered_map<std::string, long> labels, labelsTrimmed, subs, subsTrimmed;
  } index;
  // The lines in the form kept after their first run (compiled_line.h); cleared with the index.
  std::vector<CompiledLine> compiled;
  CompiledLine* current = nullptr;  // the line being dispatched
  // Where the lines came from, kept once Include> has spliced a file in: the file each line
  // was read from (an entry of `includes`; 0 is the run's own script), so that a file that
  // includes itself, directly or through others, is refused instead of growing forever.
  struct IncludedFile {
    bool known = false;  // false: no file (an embedded or code run) or not found
    uint64_t device = 0, inode = 0;
    uint32_t parent = 0;  // the file whose Include> line brought this one in
  };
  std::vector<IncludedFile> includes;
  std::vector<uint32_t> lineOrigins;  // empty until the first Include>, then one per line
  // The partners of While and EndWhile lines, found by one pass over the lines in each
  // direction with the rules of the loop's own scans, so that nested loops cost no rescans.
  // Built on first use and dropped with the index.
  struct WhileIndex {
    static constexpr long kUnseen = -1;     // the pass skipped the line: scan as before
    static constexpr long kNoPartner = -2;  // the scan would find no partner
    bool valid = false;
    std::vector<long> endOf;    // per While line: its EndWhile
    std::vector<long> startOf;  // per EndWhile line: its While
  } whileIndex;
  void LinesChanged() {
    index = LineIndex{};
    compiled.clear();
    current = nullptr;
    whileIndex = WhileIndex{};
  }
  std::vector<EventReg> ownEvents;  // top-level runs own their list
  bool loadFailed = false;          // the script file could not be read
};

struct EngineOptions {
  std::vector<std::string> args;  // the process arguments, argv[0] first
  size_t firstScriptArg = 1;      // first argument scripts see: 0 in an embedded run, else 1
  std::string commandLine;        // the full command line as one text
  std::string embeddedCommandLine;  // the container's fixed parameter text
  std::string exePath;            // the running executable
  std::FILE* out = stdout;        // standard output of SOWrite/SOWriteLn
  platform::Ui* ui = nullptr;
  // The engine's own boxes (script errors, the evaluator's messages, the pause question, a
  // script that cannot be read); `ui` when not set. An unattended run answers them on the
  // console, so that nothing waits for a person nobody is there to be.
  platform::Ui* ownBoxes = nullptr;
  platform::Desktop* desktop = nullptr;
  // Sandboxing for fuzzing and dry runs: when set, a line whose command code it rejects does
  // nothing; `maxLines` stops the run after that many lines; `maxWaitMs` caps every wait.
  std::function<bool(std::string_view code)> allowCode;
  uint64_t maxLines = 0;
  int64_t maxWaitMs = -1;
  // Stops the run instead of storing a longer value (0: no limit), so that text doubling in a
  // loop cannot exhaust a sandbox's memory.
  size_t maxValueBytes = 0;
  // Called after every reported script error (the flight recorder of `tarnwick run
  // --record-errors`); the engine keeps the last `logTailLines` log lines for it (0: none).
  std::function<void(Engine& engine, const std::string& errorText)> onScriptError;
  size_t logTailLines = 0;
};

class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- runs ----
  struct RunResult {
    std::string result;
    uint32_t linesExecuted = 0;
    int32_t numErrors = 0;
    bool loaded = true;    // false when the script could not be read or the run was refused
    bool refused = false;  // not started: runs were nested as deep as they may be
    std::string stoppedBy; // what requested the stop that ended the run, when one did
  };
  // A top-level run with a fresh store: a file run of `scriptName`, or an embedded run of the
  // given lines. `params` is the run's parameter text.
  RunResult RunScript3(const std::string& scriptName, RunKind kind, const std::string& lg,
                       const std::string& logFile, const std::string& params,
                       const std::vector<std::string>* embeddedLines = nullptr,
                       const std::string& pg = "0");
  // A code run: `code` inside the store of the current run, starting at subroutine `startSub`.
  std::string RunCode(const std::string& code, const std::string& startSub);

  // ---- the handler contract ----
  // Resolves a text: whole names, '%name%' references, program arguments, braced expressions.
  std::string GetVariable(std::string_view text, bool keepResolving = true);
  std::string GetVariable2(std::string_view text, bool keepResolving, bool& found);
  // What GetVariable(p.text) gives, without copying: a variable's value, a text kept in `p`,
  // or `scratch` (filled by the general resolution). Valid until a variable changes.
  const std::string& Resolve(ParamRef& p, std::string& scratch);
  // Assigns as PutVariable(t.name, value) does, into the entries found before; false when the
  // general assignment must decide (a new variable, program arguments, IGNORESPACES ...).
  bool AssignFast(AssignTarget& t, std::string_view value);
  // Assigns or creates a variable under the LOCALVARS scope rules.
  void PutVariable(std::string_view name, std::string_view value, bool isArr = false,
                   std::string_view arrSuf = "", std::string_view arrName = "");
  // Reports a script error: counts it, sets LAST_ERROR, logs it, shows the box unless the
  // script handles errors itself, and raises the flag for the ONERROR subroutine.
  void PerformError(const std::string& text);
  // The value of '%NAME%' (the text itself when no such variable exists).
  std::string Setting(std::string_view name);
  // The settings consulted on every line, by number: the same answer as Setting(name), kept
  // between lines while no variable change could alter it. Valid until the next call.
  const std::string& Setting(HotSetting which);
  // STEP_DELAY as a number of milliseconds, read again only when its text may have changed.
  uint32_t StepDelay();
  // A flag is on only when its value is exactly "1".
  bool FlagOn(std::string_view name) { return Setting(name) == "1"; }
  // A setting is "set" when it resolves to something other than its own '%NAME%'.
  bool IsSet(std::string_view name);
  // Interruptible wait: lets messages run, ends early on stop or on the exit command.
  void VRWait(int64_t ms);
  // One turn of the engine's pump: desktop events, the SIGINT stop request, the event tick.
  void ProcessMessages();
  // Blocks until a desktop event, a wake-up a command family asked for (its next tick, a file
  // descriptor) or `maxMs` (at least 1 ms); every wait loop calls it between two pumps.
  void WaitForWake(int64_t maxMs);
  bool StopRequested() const { return m_stopRequested; }
  // Requests the stop of every run (stop key, Abort in an error box, Ctrl+C); `by` names what
  // asked for it, for the message at the end of the run (the first one named is kept).
  void Stop(std::string_view by = {});
  // Appends one line to the current run's log (when a log file is set).
  void LogStep(const std::string& text);
  // The last log lines (up to EngineOptions::logTailLines), oldest first.
  const std::deque<std::string>& LogTail() const { return m_logTail; }
  // Runs the Let command on 'name=value' text.
  void Let(const std::string& params);

  platform::Ui& ui() { return *m_options.ui; }
  platform::Ui& ownBoxes() { return m_options.ownBoxes ? *m_options.ownBoxes : *m_options.ui; }
  platform::Desktop& desktop() { return *m_options.desktop; }
  std::FILE* out() { return m_options.out; }
  const EngineOptions& options() const { return m_options; }
  VariableStore& vars() { return *m_run->store; }
  RunState& run0() { return m_run->store->run; }
  Run& run() { return *m_run; }
  bool HasRun() const { return m_run != nullptr; }
  // How many runs are active, one inside the other (0 between runs).
  int RunNesting() const { return m_runNesting; }
  // The running line's number (the _LINE_NUM entry).
  int32_t LineNumber() const;
  // Process arguments visible to scripts as /name=value (from the first script argument on).
  const std::vector<std::string>& ScriptArgs() const { return m_scriptArgs; }
  // The engine's folder (where packaged scripts and "imports" live).
  std::string EngineDir() const;

  int exit_code() const { return m_exitCode; }
  void set_exit_code(int c) { m_exitCode = c; }
  // The random generator's seed (RND_SEED, vrRand).
  int32_t& RandSeed() { return m_randSeed; }
  bool paused() const { return m_paused; }
  // Counts a line of any run; false once the sandbox's line limit is reached.
  bool CountLine() { return m_options.maxLines == 0 || ++m_linesRun <= m_options.maxLines; }
  void set_paused(bool p) { m_paused = p; }
  std::string app_title;
  // The last foreground window of another process (set when a run starts).
  platform::WindowHandle CurForeground = 0;
  bool mouseButtonsSwapped = false;

  // The state of a command family for the current top-level run (see interp/family_state.h).
  template <class T>
  T& Family() { return m_run->store->families.Get<T>(); }

  // Requests the stop from a signal handler (async-signal-safe).
  static void RequestStopFromSignal();

 private:
  friend class Interpreter;
  // What resolving "%NAME%" gives, without the general machinery, for the common case: a plain
  // name, no program arguments, IGNORESPACES off; false when the general resolution is needed.
  // `hit` receives the entry the value came from (nullptr when no variable has that name).
  bool FastReference(std::string_view name, std::string& out, const VariableEntry** hit);
  // FastReference, remembered per name until a variable change could alter the answer.
  bool FastSetting(std::string_view name, std::string& out);
  EngineOptions m_options;
  Run* m_run = nullptr;
  int m_runNesting = 0;
  bool m_stopRequested = false;
  std::string m_stoppedBy;
  bool m_paused = false;
  int m_exitCode = 0;
  int32_t m_randSeed = 0;
  uint64_t m_linesRun = 0;
  std::vector<std::string> m_scriptArgs;
  std::deque<std::string> m_logTail;
};

// Changes the process's working directory; every change of it goes through here, so the
// engine knows when its cached copy of the directory is stale. Returns chdir's result.
int ChangeWorkingDirectory(const std::string& path);
// Moves with every change of the working directory through ChangeWorkingDirectory.
uint64_t WorkingDirectoryGeneration();
// The process's working directory (cached between changes).
const std::string& WorkingDirectory();

// Installs the handler of SIGINT (Ctrl+C), SIGTERM and SIGHUP: the first requests the stop (the
// run ends and releases what it holds), a second ends the process at once.
void InstallInterruptHandler();

}  // namespace tw
