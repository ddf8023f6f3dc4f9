// Variable resolution and assignment: whole names, '%name%' references, program arguments,
// braced complex expressions, and the LOCALVARS scope rules.
#include "interp/engine.h"

#include <cstring>

#include "interp/expression/expression.h"
#include "interp/interpreter.h"
#include "interp/number_format.h"
#include "interp/text.h"

namespace tw {

namespace {

// VariableStore::FixedIs for a one-character value, without a string comparison.
bool FixedIsChar(const VariableStore& vs, FixedEntry e, char c, bool absent) {
  const std::string* v = vs.Fixed(e);
  return v ? v->size() == 1 && (*v)[0] == c : absent;
}

bool IsBraced(std::string_view s) { return s.size() >= 2 && s.front() == '{' && s.back() == '}'; }

// Restores a fixed entry's value when leaving a scope of code.
class FixedOverride {
 public:
  FixedOverride(VariableStore& vs, FixedEntry e, std::string value) : m_vs(vs), m_e(e) {
    const std::string* v = vs.Fixed(e);
    m_had = v != nullptr && *v != value;
    if (m_had) {
      m_saved = *v;
      vs.SetFixed(e, std::move(value));
    }
  }
  ~FixedOverride() {
    if (m_had) m_vs.SetFixed(m_e, m_saved);
  }

 private:
  VariableStore& m_vs;
  FixedEntry m_e;
  bool m_had = false;
  std::string m_saved;
};

// A text is resolved again while substitution changes it, so chains like a -> %b% -> 5 reach
// their end. A value that refers to itself through other text grows on every round and would
// never settle: the rounds stop after a fixed number, or once such a text has grown past a cap
// (the rest of a round that passes the cap keeps its references as they are), and the text of
// the last round is the result. The first round of a text is never capped.
constexpr int kMaxResolutionRounds = 16;
constexpr size_t kMaxGrownText = size_t{1} << 20;
thread_local int t_resolutionRounds = 0;

class ResolutionRound {
 public:
  ResolutionRound() { ++t_resolutionRounds; }
  ~ResolutionRound() { --t_resolutionRounds; }
  ResolutionRound(const ResolutionRound&) = delete;
  ResolutionRound& operator=(const ResolutionRound&) = delete;
};

bool GrownPastCap(std::string_view before, const std::string& after) {
  return t_resolutionRounds > 0 && after.size() > before.size() && after.size() > kMaxGrownText;
}

bool MayResolveAgain(std::string_view before, const std::string& after) {
  return t_resolutionRounds < kMaxResolutionRounds && !GrownPastCap(before, after);
}

// Whether `text` contains `part`, in time linear in their lengths.
bool Contains(std::string_view text, std::string_view part) {
  return memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

bool LookupArgument(const Engine& e, std::string_view name, std::string& value) {
  for (const std::string& a : e.ScriptArgs()) {
    if (a.empty() || a[0] != '/') continue;
    size_t eq = a.find('=');
    std::string_view argName = eq == std::string::npos ? std::string_view() : std::string_view(a).substr(1, eq - 1);
    if (!argName.empty() && EqualsNoCase(argName, name)) {
      value = a.substr(eq + 1);
      return true;
    }
  }
  return false;
}

}  // namespace

bool ComplexExpressionsEnabled(Engine& e) { return e.Setting(HotSetting::kDisableComplexExpressions) != "1"; }
bool IgnoreErrors(Engine& e) { return e.Setting(HotSetting::kIgnoreErrors) == "1"; }

std::string PrepareExpression(Engine& e, std::string_view inner) {
  if (inner.find('%') == std::string_view::npos) return e.GetVariable(inner);
  return GetVariablesDelimed(e, inner);
}

void ExpressionFailed(Engine& e) {
  if (!IgnoreErrors(e) && !e.IsSet("ONERROR")) e.Stop("an expression that gives no value");
}

bool EvaluateExpressionText(Engine& e, std::string_view inner, std::string& out, bool requestStopOnFailure) {
  // Messages are script errors even under IGNOREERRORS: the error routine keeps LAST_ERROR and
  // the log and shows no box then.
  expr::ValuePtr v = expr::CompileExpression(inner, e.LineNumber(), false);
  if (!v) {
    if (requestStopOnFailure) ExpressionFailed(e);
    return false;
  }
  out = v->AsString();
  return true;
}

std::string GetVariableFromTable(Engine& e, std::string_view nameIn, size_t tabnum, bool keep, bool& found) {
  VariableStore& vs = e.vars();
  if (tabnum >= vs.depth() || vs.scope(tabnum).empty()) return std::string(nameIn);
  bool implicitNames = vs.FixedIs(kVarExplicit, "0");
  bool ignore = vs.FixedIs(kIgnoreSpaces, "1");
  std::string_view name = ignore ? TrimBlanks(nameIn) : nameIn;

  // A braced complex expression.
  if (IsBraced(name) && ComplexExpressionsEnabled(e)) {
    std::string inner(name.substr(1, name.size() - 2));
    ReplaceAll(inner, "\\COMMA\\", ",");
    std::string prepared;
    if (inner.find('%') == std::string::npos) {
      bool f2 = false;
      prepared = GetVariableFromTable(e, inner, tabnum, true, f2);
    } else {
      prepared = GetVariablesDelimed(e, inner);
    }
    std::string value;
    if (EvaluateExpressionText(e, prepared, value, false)) return value;
    ExpressionFailed(e);
    if (!IgnoreErrors(e)) return std::string();
  }

  found = false;
  const Scope& sc = vs.scope(tabnum);
  if (implicitNames && name.find(' ') == std::string_view::npos) {
    int pos = sc.Find(name);
    if (pos >= 0) {
      found = true;
      return sc.at(static_cast<size_t>(pos)).Value;
    }
  }
  std::string argValue;
  if (LookupArgument(e, name, argValue)) {
    found = true;
    return argValue;
  }
  if (name.find('%') == std::string_view::npos) return std::string(name);

  // Percent substitution.
  std::string out;
  out.reserve(name.size());
  size_t i = 0;
  const size_t n = name.size();
  while (i < n) {
    char c = name[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (GrownPastCap(name, out)) {
      out.append(name.substr(i));
      break;
    }
    size_t close = name.find('%', i + 1);
    if (close == std::string_view::npos) {
      out += c;
      ++i;
      continue;
    }
    if (close == i + 1) {  // "%%"
      out += '%';
      i = close;
      continue;
    }
    std::string_view ref = name.substr(i + 1, close - i - 1);
    std::string value;
    if (ref == "VAREXPLICIT") {
      value = vs.FixedOr(kVarExplicit, "0");
    } else {
      FixedOverride implicit(vs, kVarExplicit, "0");
      bool f = false;
      value = e.GetVariable2(ref, keep, f);
      if (f) found = true;
    }
    if (value != ref) {
      out += value;
    } else {
      out += '%';
      out += ref;
      out += '%';
    }
    i = close + 1;
  }

  if (out != name && keep) {
    if (Contains(out, name) || !MayResolveAgain(name, out)) return out;
    ResolutionRound round;
    if (ignore) {
      FixedOverride noTrim(vs, kIgnoreSpaces, "0");
      return GetVariableFromTable(e, out, tabnum, keep, found);
    }
    return GetVariableFromTable(e, out, tabnum, keep, found);
  }
  return out;
}

std::string Engine::GetVariable2(std::string_view text, bool keep, bool& found) {
  found = false;
  if (!m_run) return std::string(text);
  VariableStore& vs = *m_run->store;
  if (text == "VAREXPLICIT") return vs.FixedOr(kVarExplicit, "0");
  if (text.size() >= 3 && text.front() == '%' && text.find('%', 1) == text.size() - 1) {
    // A single reference "%NAME%", the commonest parameter.
    const VariableEntry* hit = nullptr;
    std::string value;
    if (FastReference(text.substr(1, text.size() - 2), value, &hit)) {
      found = hit != nullptr;
      return value;
    }
  }
  const bool ignoreSpaces = vs.FixedIs(kIgnoreSpaces, "1");
  std::string_view t = ignoreSpaces ? TrimBlanks(text) : text;
  if (!ignoreSpaces && m_scriptArgs.empty() && !IsBraced(t) && text.find('%') == std::string_view::npos) {
    // A plain text: the value of the innermost variable of that name, else the text itself;
    // exactly what the scope-by-scope resolution below gives for it.
    if (vs.FixedIs(kVarExplicit, "0") && text.find(' ') == std::string_view::npos) {
      long s = vs.Innermost(text);
      if (s >= 0) {
        const Scope& sc = vs.scope(static_cast<size_t>(s));
        int pos = sc.Find(text);
        if (pos >= 0) {
          found = true;
          return sc.at(static_cast<size_t>(pos)).Value;
        }
      }
    }
    return std::string(text);
  }
  if (IsBraced(t) && ComplexExpressionsEnabled(*this)) {
    std::string inner(t.substr(1, t.size() - 2));
    ReplaceAll(inner, "\\COMMA\\", ",");
    std::string prepared = PrepareExpression(*this, inner);
    std::string value;
    if (EvaluateExpressionText(*this, prepared, value, false)) return value;
    ExpressionFailed(*this);
    if (!IgnoreErrors(*this)) return std::string();
  }
  // Scope by scope from the innermost; an empty scope gives the text unchanged and finds
  // nothing, so only the scopes holding variables are asked.
  for (size_t k = vs.FilledScopes().size(); k-- > 0;) {
    if (k >= vs.FilledScopes().size()) continue;
    const uint32_t s = vs.FilledScopes()[k];
    bool f = false;
    std::string r = GetVariableFromTable(*this, text, s, keep, f);
    if (f) {
      found = true;
      return r;
    }
    if (s == 0) return r;
  }
  return std::string(text);
}

const std::string& Engine::Resolve(ParamRef& p, std::string& scratch) {
  if (m_run && m_scriptArgs.empty() && p.kind != ParamRef::Kind::kOther) {
    VariableStore& vs = *m_run->store;
    if (!FixedIsChar(vs, kIgnoreSpaces, '1', false)) {
      const bool implicitNames = FixedIsChar(vs, kVarExplicit, '0', true);
      if (p.kind == ParamRef::Kind::kPlain) {
        // GetVariable2's plain path: the innermost variable of that name, else the text.
        if (!implicitNames || p.hasBlank) return p.text;
        if (p.changes != t_variableChanges) {
          p.entry = nullptr;
          long s = vs.Innermost(p.text);
          if (s >= 0) {
            const Scope& sc = vs.scope(static_cast<size_t>(s));
            int pos = sc.Find(p.text);
            if (pos >= 0) p.entry = &sc.at(static_cast<size_t>(pos));
          }
          p.changes = t_variableChanges;
        }
        return p.entry ? p.entry->Value : p.text;
      }
      // FastReference, with its lookups kept.
      if (p.changes != t_variableChanges) {
        const std::vector<uint32_t>& filled = vs.FilledScopes();
        p.resolving = filled.empty() ? nullptr : &vs.scope(filled.back());
        p.literalPercentName = !vs.Holders(p.text).empty();
        p.entry = nullptr;
        long s = vs.Innermost(p.name);
        if (s >= 0) {
          const Scope& sc = vs.scope(static_cast<size_t>(s));
          int pos = sc.Find(p.name);
          if (pos >= 0) p.entry = &sc.at(static_cast<size_t>(pos));
        }
        p.changes = t_variableChanges;
      }
      if (!p.resolving) return p.text;
      if (!(implicitNames && p.literalPercentName)) {
        if (!p.entry || p.entry->Value == p.name) return p.text;
        const std::string& v = p.entry->Value;
        bool percent = false, blank = false;
        for (char c : v) {
          percent |= c == '%';
          blank |= c == ' ';
        }
        if (!percent) {
          // A number text can name a variable only where some name starts like a number.
          bool numberLike = !v.empty() && ((v[0] >= '0' && v[0] <= '9') || v[0] == '+' || v[0] == '-');
          if (!implicitNames || blank || (numberLike && !p.resolving->HasNumberLikeName()) || p.resolving->Find(v) < 0)
            return v;
        }
      }
    }
  }
  scratch = GetVariable(p.text);
  return scratch;
}

bool Engine::AssignFast(AssignTarget& t, std::string_view value) {
  if (!m_run || !m_scriptArgs.empty() || t.name.empty()) return false;
  if (m_options.maxValueBytes != 0 && value.size() > m_options.maxValueBytes) return false;
  if (value.find('%') != std::string_view::npos) return false;
  VariableStore& vs = *m_run->store;
  if (FixedIsChar(vs, kIgnoreSpaces, '1', false) || t.upper == "LOCALVARS") return false;
  if (t.changes != t_variableChanges) {
    // PutVariable's choice of scopes; it depends on the names present, the scopes open and
    // LOCALVARS, whose entry is watched so that a new value of it moves the counter.
    Scope& s0 = vs.scope(0);
    if (static_cast<size_t>(kLocalVars) < s0.size()) s0.at(kLocalVars).watched = true;
    const std::string* lv = vs.Fixed(kLocalVars);
    size_t top = vs.depth() - 1;
    size_t first = top;
    bool searchLower = !(lv && *lv == "1");
    if (lv && *lv == "0") first = top == 0 ? 0 : top - 1;
    t.count = 0;
    const HolderSpan holders = vs.Holders(t.upper);
    if (const Holder* h = holders.In(static_cast<uint32_t>(first))) {
      t.entries[t.count++] = &vs.scope(first).at(h->pos);
    } else if (searchLower) {
      for (auto it = holders.rbegin(); it != holders.rend(); ++it) {
        if (it->scope >= first) continue;
        if (t.count == 2) {
          t.count = 0;  // many holders: the general assignment
          break;
        }
        t.entries[t.count++] = &vs.scope(it->scope).at(it->pos);
      }
    }
    t.changes = t_variableChanges;
  }
  if (t.count == 0) return false;
  uint32_t now = TickCount32();
  for (uint8_t k = 0; k < t.count; ++k) {
    Scope::AssignEntry(*t.entries[k], value);
    t.entries[k]->TickCount = now;
  }
  return true;
}

std::string Engine::GetVariable(std::string_view text, bool keep) {
  bool found = false;
  return GetVariable2(text, keep, found);
}

std::string GetVariablesDelimed(Engine& e, std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  VariableStore& vs = e.vars();
  std::string out;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    size_t close = text.find('%', i + 1);
    if (close == std::string_view::npos) {
      out += c;
      ++i;
      continue;
    }
    std::string_view ref = text.substr(i + 1, close - i - 1);
    std::string value;
    {
      FixedOverride implicit(vs, kVarExplicit, "0");
      value = e.GetVariable(ref);
    }
    if (value == ref) {
      out += '%';
      out += ref;
      out += '%';
    } else {
      double d;
      bool number = TryTextToFloat(value, '.', d) && !value.empty() && value[0] != 'E' && value[0] != 'e' &&
                    value != "." && !IsBlank(value.front()) && !IsBlank(value.back());
      if (number) {
        out += value;
      } else if (value.empty()) {
        out += "\"\"";
      } else {
        std::string quoted = value;
        ReplaceAll(quoted, "\"", "\"\"");
        out += '"';
        out += quoted;
        out += '"';
      }
    }
    i = close + 1;
  }
  return out;
}

void Engine::PutVariable(std::string_view nameIn, std::string_view valueIn, bool isArr, std::string_view arrSuf,
                         std::string_view arrName) {
  if (nameIn.empty() || !m_run) return;
  if (m_options.maxValueBytes != 0 && valueIn.size() > m_options.maxValueBytes) {
    Stop("a value larger than the engine's limit");
    return;
  }
  VariableStore& vs = *m_run->store;
  std::string value(valueIn);
  std::string name(nameIn);

  if (value.find('%') != std::string::npos) {
    std::string selfRef = "%" + name + "%";
    if (value.find(selfRef) != std::string::npos && GetVariable(name) == name) {
      PerformError("Dangerous variable assignment - variable name refers to itself but does not resolve. " + name +
                   " will be replaced with an empty string");
      ReplaceAll(value, selfRef, "");
    }
  }
  std::string upper = UpperAscii(name);
  if (vs.Fixed(kLocalVars) && upper == "LOCALVARS") {
    vs.SetFixed(kLocalVars, value);
    return;
  }
  if (vs.FixedIs(kIgnoreSpaces, "1")) {
    name = std::string(TrimBlanks(name));
    upper = UpperAscii(name);
  }
  const std::string* lv = vs.Fixed(kLocalVars);
  size_t top = vs.depth() - 1;
  size_t first;
  bool searchLower;
  size_t target;
  if (lv && *lv == "0") {
    first = top == 0 ? 0 : top - 1;
    searchLower = true;
    target = 0;
  } else if (lv && *lv == "1") {
    first = top;
    searchLower = false;
    target = top;
  } else {
    first = top;
    searchLower = true;
    target = top;
  }
  uint32_t now = TickCount32();
  // One hash of the name answers for every scope, and serves the new variable too.
  const uint32_t hash = NameHash(upper);
  if (const HolderSpan holders = vs.Holders(upper, hash)) {
    bool hit = false;
    if (const Holder* h = holders.In(static_cast<uint32_t>(first))) {
      Scope& sc = vs.scope(first);
      sc.SetValue(h->pos, value);
      sc.at(h->pos).TickCount = now;
      hit = true;
    } else if (searchLower) {
      // Every scope below `first` that holds the name takes the value.
      for (auto it = holders.rbegin(); it != holders.rend(); ++it) {
        if (it->scope >= first) continue;
        Scope& lower = vs.scope(it->scope);
        lower.SetValue(it->pos, value);
        lower.at(it->pos).TickCount = now;
        hit = true;
      }
    }
    if (hit) return;
  }
  // Elements of arrays are plain variables here: the array description callers pass is not kept.
  VariableEntry entry;
  entry.VarName = std::move(upper);
  entry.Value = std::move(value);
  entry.TickCount = now;
  vs.Append(target, std::move(entry), hash);
}

}  // namespace tw
