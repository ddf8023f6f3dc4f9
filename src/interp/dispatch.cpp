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
  platform::BoxAnswer a = e.ownBoxes().MessageDlg("Line: " + std::to_string(e.LineNumber()) + " VBScript Runtimes Are Not Properly Installed",
                                            platform::BoxType::Information, platform::kButtonOK | platform::kButtonAbort);
  if (a == platform::BoxAnswer::Abort) e.Stop("Abort in the error box");
}

const char kMissing[] = "Missing parameters in function call.";

// Special codes; returns false when the code is not one of them.
constexpr uint32_t Packed(std::string_view code) { return PackedCode(code); }

bool DispatchSpecial(Engine& e, Run& run, const CompiledLine& cl, const std::string& params, const std::string& line) {
  // The order of the checks matters only where a line could match twice: an ENDWHILE line is
  // recognised by its text before the codes after it.
  const std::string& code = cl.code;
  const uint32_t c = cl.packed;
  switch (c) {
    case Packed("GTR"):
      if (HandlerFn reset = Handlers().Find(kTextCaptureReset)) reset(e, params);
      return true;
    case Packed("RDA"):
      if (HandlerFn reset = Handlers().Find(kResetDialogAction)) reset(e, params);
      return true;
    case Packed("VBR"):
    case Packed("VBE"): VBScriptMissing(e); return true;
    case Packed("ONE"):
      if (CountCommas(params) < 3) e.PerformError(kMissing);
      else OnEvent(e, run, params);
      return true;
    case Packed("ADH"):
      if (CountCommas(params) < 3) e.PerformError(kMissing);
      else if (HandlerFn bind = Handlers().Find(kAddDialogHandler)) bind(e, params);
      return true;
    case Packed("SKI"): DoSkipLabel(e, run, params); return true;
    case Packed("ATH"):
      if (CountCommas(params) < 2) e.PerformError(kMissing);
      else if (HandlerFn bind = Handlers().Find(kAddTrayHandler)) bind(e, params);
      return true;
    default: break;
  }
  if (cl.endWhile) {
    DoEndWhile(e, run);
    return true;
  }
  switch (c) {
    case Packed("WHI"): DoWhile(e, run, params); return true;
    case Packed("GOT"): DoGoto(e, run, params); return true;
    case Packed("UNT"): DoUntil(e, run, params); return true;
    case Packed("DIA"): DoDialogBlock(e, run, params); return true;
    case Packed("IFW"):
    case Packed("IFE"):
    case Packed("IFD"):
    case Packed("IFC"): {
      std::string ifParams = ConvertIfTest(e, code, params);
      DoIf(e, run, ifParams);
      return true;
    }
    case Packed("IF>"): DoIf(e, run, params); return true;
    case Packed("ELS"): DoElse(e, run); return true;
    case Packed("GOS"): DoGosub(e, run, params); return true;
    case Packed("END"):
      if (!IsSubroutineReturn(run, line)) return false;
      DoEndSub(e, run, params);
      return true;
    case Packed("SRT"): DoSrt(e, run, params); return true;
    case Packed("VBS"): DoVbsBlock(e, run); return true;
    case Packed("EXP"):
    case Packed("L2V"):
      if (CountCommas(params) < 1) e.PerformError(kMissing);
      else if (code == "EXP") DoExport(e, run, params);
      else DoLabelToVar(e, run, params);
      return true;
    default: return false;
  }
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

void KeepCwdCurrent(Engine& e, VariableStore& vs) {
  // Nothing to do while neither the directory nor a variable the kept CWD answer was read
  // from has changed.
  if (vs.cwdCheckedChanges == t_variableChanges && vs.cwdCheckedGeneration == WorkingDirectoryGeneration()) return;
  const std::string& cwd = WorkingDirectory();
  if (cwd.empty()) return;
  if (e.Setting(HotSetting::kCwd) != cwd) e.PutVariable("CWD", cwd);
  // Only a kept answer watches the entries it came from; other answers are checked each line.
  const bool kept = vs.Hot(HotSetting::kCwd).valid && vs.Hot(HotSetting::kCwd).changes == t_variableChanges;
  vs.cwdCheckedChanges = kept ? t_variableChanges : ~uint64_t{0};
  vs.cwdCheckedGeneration = WorkingDirectoryGeneration();
}

void CopyIfDifferent(std::string& to, const std::string& from) {
  if (to != from) to = from;
}

}  // namespace

void Dispatch(Engine& e, Run& run, CompiledLine& cl, const std::string& line) {
  const std::string& params = cl.params;
  KeepCwdCurrent(e, *run.store);
  RunState& rs = run.store->run;
  CopyIfDifferent(rs.pg, run.pg);
  CopyIfDifferent(rs.lg, run.lg);
  CopyIfDifferent(rs.LogF, run.logFile);
  ++rs.LinesExecuted;
  if (e.options().allowCode && !e.options().allowCode(cl.code)) return;
  run.current = &cl;
  try {
    if (!DispatchSpecial(e, run, cl, params, line)) {
      const CommandDef* def = cl.def;
      if (!def) {
        --rs.LinesExecuted;
      } else if (*def->handler) {
        if (static_cast<long>(cl.commas) < def->minimum - 1) {
          e.PerformError("Missing parameters in function call (minimum of " + std::to_string(def->minimum) + " expected)");
        } else if (HandlerFn fn = HandlerOf(def)) {
          // Handlers given the line's own parameter text may use the line's kept forms.
          if (cl.hasBrace) fn(e, PreprocessBracedParams(params));
          else fn(e, params);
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
  run.current = nullptr;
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
