// The dispatcher: special codes to their constructs, every other code through the command
// table to its handler; the error hook after each line.
#include <unistd.h>

#include <climits>
#include <exception>

#include "interp/command_table.h"
#include "interp/engine.h"
#include "interp/expression/expression.h"
#include "interp/handler_registry.h"
#include "interp/interpreter.h"
#include "interp/param_split.h"
#include "interp/recognition.h"
#include "interp/script_lines.h"
#include "interp/text.h"

namespace tw {

std::string PreprocessBracedParams(const std::string& params) {
  if (params.find('{') == std::string::npos) return params;
  std::vector<std::string> matches;
  size_t i = 0;
  const size_t n = params.size();
  while (i < n) {
    if (params[i] == '{' && (i == 0 || params[i - 1] == ',')) {
      size_t end = std::string::npos;
      for (size_t q = i + 1; q < n; ++q) {
        if (params[q] == '\n' || params[q] == '\r') break;
        if (params[q] == '}' && (q + 1 == n || params[q + 1] == ',')) {
          end = q;
          break;
        }
      }
      if (end != std::string::npos) {
        matches.push_back(params.substr(i, end - i + 1));
        i = end + 1;
        continue;
      }
    }
    ++i;
  }
  std::string out = params;
  for (const std::string& m : matches) {
    if (m.find(',') == std::string::npos) continue;
    std::string replaced = m;
    ReplaceAll(replaced, ",", "\\COMMA\\");
    ReplaceAll(out, m, replaced);
  }
  return out;
}

namespace {

// OnEvent>type,info,extra,handler
void OnEvent(Engine& e, Run& run, const std::string& params) {
  auto f = SplitPositional(params, 4);
  EventReg r{e.GetVariable(f[0]), e.GetVariable(f[1]), e.GetVariable(f[2]), e.GetVariable(f[3])};
  for (EventReg& x : *run.events) {
    if (EqualsNoCase(x.evType, r.evType) && EqualsNoCase(x.evInfo, r.evInfo) && EqualsNoCase(x.evExtra, r.evExtra)) {
      x.evSub = r.evSub;
      return;
    }
  }
  run.events->push_back(r);
}

void VBScriptMissing(Engine& e) {
  platform::BoxAnswer a = e.ui().MessageDlg("Line: " + std::to_string(e.LineNumber()) + " VBScript Runtimes Are Not Properly Installed",
                                            platform::BoxType::Information, platform::kButtonOK | platform::kButtonAbort);
  if (a == platform::BoxAnswer::Abort) e.Stop();
}

const char kMissing[] = "Missing parameters in function call.";

// Special codes; returns false when the code is not one of them.
bool DispatchSpecial(Engine& e, Run& run, std::string& code, const std::string& params, const std::string& line) {
  size_t commas = CountCommas(params);
  if (code == "GTR" || code == "RDA") return true;  // FIXME: screen text and dialogs arrive later
  if (code == "VBR" || code == "VBE") {
    VBScriptMissing(e);
    return true;
  }
  if (code == "ONE") {
    if (commas < 3) e.PerformError(kMissing);
    else OnEvent(e, run, params);
    return true;
  }
  if (code == "ADH") {
    if (commas < 3) e.PerformError(kMissing);
    return true;  // FIXME: dialog event handlers arrive with dialogs
  }
  if (code == "SKI") {
    DoSkipLabel(e, run, params);
    return true;
  }
  if (code == "ATH") {
    if (commas < 2) e.PerformError(kMissing);
    return true;  // FIXME: tray handlers arrive with tray icons
  }
  if (IsEndWhileLine(line)) {
    DoEndWhile(e, run);
    return true;
  }
  if (code == "WHI") {
    DoWhile(e, run, params);
    return true;
  }
  if (code == "GOT") {
    DoGoto(e, run, params);
    return true;
  }
  if (code == "UNT") {
    DoUntil(e, run, params);
    return true;
  }
  if (code == "DIA") {
    DoDialogBlock(e, run, params);
    return true;
  }
  std::string ifParams = params;
  if (code == "IFW" || code == "IFE" || code == "IFD" || code == "IFC") {
    ifParams = ConvertIfTest(e, code, params);
    code = "IF>";
  }
  if (code == "IF>") {
    DoIf(e, run, ifParams);
    return true;
  }
  if (code == "ELS") {
    DoElse(e, run);
    return true;
  }
  if (code == "GOS") {
    DoGosub(e, run, params);
    return true;
  }
  if (code == "END" && IsSubroutineReturn(run, line)) {
    DoEndSub(e, run, params);
    return true;
  }
  if (code == "SRT") {
    DoSrt(e, run, params);
    return true;
  }
  if (code == "VBS") {
    DoVbsBlock(e, run);
    return true;
  }
  if (code == "EXP" || code == "L2V") {
    if (commas < 1) e.PerformError(kMissing);
    else if (code == "EXP") DoExport(e, run, params);
    else DoLabelToVar(e, run, params);
    return true;
  }
  return false;
}

// The handler of a table entry, looked up by name once.
HandlerFn HandlerOf(const CommandDef* def) {
  static std::vector<HandlerFn> cache = [] {
    std::vector<HandlerFn> v;
    for (const CommandDef& d : CommandTable()) v.push_back(*d.handler ? Handlers().Find(d.handler) : nullptr);
    return v;
  }();
  return cache[static_cast<size_t>(def - CommandTable().data())];
}

void KeepCwdCurrent(Engine& e) {
  const std::string& cwd = WorkingDirectory();
  if (cwd.empty()) return;
  if (e.Setting(HotSetting::kCwd) != cwd) e.PutVariable("CWD", cwd);
}

}  // namespace

void Dispatch(Engine& e, Run& run, std::string code, const std::string& line) {
  SplitLine sl = Split(line);
  const std::string& params = sl.params;
  KeepCwdCurrent(e);
  RunState& rs = run.store->run;
  rs.pg = run.pg;
  rs.lg = run.lg;
  rs.LogF = run.logFile;
  ++rs.LinesExecuted;
  if (e.options().allowCode && !e.options().allowCode(code)) return;
  try {
    if (!DispatchSpecial(e, run, code, params, line)) {
      const CommandDef* def = FindCommand(code);
      if (!def) {
        --rs.LinesExecuted;
      } else if (*def->handler) {
        if (static_cast<long>(CountCommas(params)) < def->minimum - 1) {
          e.PerformError("Missing parameters in function call (minimum of " + std::to_string(def->minimum) + " expected)");
        } else if (HandlerFn fn = HandlerOf(def)) {
          fn(e, PreprocessBracedParams(params));
        } else {
          --rs.LinesExecuted;  // a handler not built yet does nothing
        }
      }
    }
  } catch (const std::exception& ex) {
    // A failure the handler did not report itself (an expression that cannot be evaluated,
    // an unexpected platform failure) is reported as a script error; the run goes on.
    e.PerformError(ex.what());
  }
  if (rs.onerror) {
    rs.onerror = false;
    if (e.IsSet("ONERROR")) {
      std::string sub = e.Setting("ONERROR");
      try {
        CallSubroutine(e, run, sub);
      } catch (const std::exception& ex) {
        e.PerformError(ex.what());
      }
      rs.onerror = false;
    }
  }
}

}  // namespace tw
