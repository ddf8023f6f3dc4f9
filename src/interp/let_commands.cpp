// Let and the small computing commands: ConCat, Add, Sub, MidStr, Position, Length.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <ctime>

#include "interp/engine.h"
#include "interp/handler_registry.h"
#include "interp/interpreter.h"
#include "interp/locale_dates.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw {

namespace {

// Restores IGNORESPACES after the braced path of Let.
class IgnoreSpacesOff {
 public:
  explicit IgnoreSpacesOff(VariableStore& vs) : m_vs(vs) {
    const std::string* v = vs.Fixed(kIgnoreSpaces);
    // Only the exact value "1" counts as on. The answer is kept in m_was, so a setting that was
    // off is neither changed here nor switched on by the destructor.
    m_was = v && *v == "1";
    if (m_was) vs.SetFixed(kIgnoreSpaces, "0");
  }
  // Runs on every way out of the scope, an exception included, so a failing evaluation cannot
  // leave the setting at "0".
  ~IgnoreSpacesOff() {
    if (m_was) m_vs.SetFixed(kIgnoreSpaces, "1");
  }

 private:
  VariableStore& m_vs;
  bool m_was;
};

bool Compute(double l, double r, char op, double& out) {
  switch (op) {
    case '+': out = l + r; break;
    case '-': out = l - r; break;
    case '*': out = l * r; break;
    case '/': out = l / r; break;
    default: return false;
  }
  // Refuses infinity and NaN, so 1e308 * 10 or a division by zero returns false. `out` has been
  // written by then; use it only after true.
  return std::isfinite(out);
}

void ApplySideEffects(Engine& e, const std::string& rawName, const std::string& valueText) {
  // The name is compared as written, so "rnd_seed" sets a variable of that name and has no side
  // effect.
  if (rawName != "RND_SEED" && rawName != "APP_TITLE" && rawName != "DECIMAL_SEPARATOR" &&
      rawName != "THOUSAND_SEPARATOR")
    return;
  std::string v = e.GetVariable(valueText);
  if (rawName == "RND_SEED") {
    e.RandSeed() = static_cast<int32_t>(MyStrToInt(v));
  } else if (rawName == "APP_TITLE") {
    e.app_title = v;
    e.ui().SetAppTitle(v.empty() ? "Tarnwick" : v);  // the caption of the engine's boxes
  } else if (rawName == "DECIMAL_SEPARATOR") {
    // Only the first byte of the value becomes the separator; an empty value keeps the present
    // one.
    if (!v.empty()) NumberFormat::set_decimal(v[0]);
  } else if (!v.empty()) {
    NumberFormat::set_thousand(v[0]);
  }
}

// Add and Sub on resolved texts: numbers, else dates.
void AddOrSubValues(Engine& e, const std::string& params, bool add, const std::string& name, const std::string& current,
                    const std::string& amountText) {
  double amount = 0;
  // An amount that NumericValue refuses counts as 0. The target is still rewritten in the output
  // form, so 5.5 becomes "5.50".
  if (double parsed = 0; NumericValue(amountText, parsed)) amount = parsed;
  std::string result;
  if (double cur = 0; NumericValue(current, cur)) {
    double r = add ? cur + amount : cur - amount;
    char buf[64];
    if (r != std::floor(r)) {
      std::snprintf(buf, sizeof buf, "%.2f", r);
      // Below 1e15 the cast to int64_t is exact. Negative zero is kept out because to_string would
      // print "0" where "%.0f" prints "-0".
      result = buf;
    } else if (std::fabs(r) < 1e15 && !(r == 0 && std::signbit(r))) {
      result = std::to_string(static_cast<int64_t>(r));  // what "%.0f" prints, without printf
    } else {
      std::snprintf(buf, sizeof buf, "%.0f", r);
      result = buf;
    }
  } else {
    std::tm date{};
    if (!ParseShortDate(current, date)) {
      // Neither a number nor a date: the variable keeps what it holds, so a failed step
      // never turns a value into an unrelated date.
      e.ownBoxes().PlainMessage(std::string("Invalid Numeric or Date Format In \"") + (add ? "Add>" : "Sub>") + params + "\"");
      return;
    }
    // Counting in day numbers makes month ends and leap years come out right without special
    // cases.
    int64_t day = DayNumberOf(date);
    // The cast drops the fraction toward zero: an amount of 1.9 moves the date by one day.
    int64_t delta = static_cast<int64_t>(amount);
    std::tm r{};
    // Dates run from the year 1 to 9999; a result outside keeps the text as it was.
    if (!TmFromDayNumber(add ? day + delta : day - delta, r)) return;
    result = ShortDateText(r);
  }
  e.PutVariable(name, result);
}

// The kept form of the running line's Add or Sub, nullptr when `params` is not that line's text.
ArithForm* KeptArithForm(Engine& e, const std::string& params) {
  CompiledLine* cl = e.HasRun() ? e.run().current : nullptr;
  // Compares addresses, not texts: the form is cached in the compiled line, so it may only serve
  // the very string that line owns.
  if (!cl || &cl->params != &params) return nullptr;
  LineForm& lf = cl->Form();
  ArithForm& f = lf.arith;
  // Split once per compiled line. A line that is not fast is remembered as such too, and later
  // runs go straight to the general way.
  if (!lf.arithReady) {
    auto fields = SplitPositional(params, 2);
    const std::string& name = fields[0];
    f.target.name = name;
    f.target.upper = UpperAscii(name);
    // A name holding "%" can mean another variable on each run, so it cannot be kept as a fixed
    // target.
    f.fast = !name.empty() && name.find('%') == std::string::npos && f.target.upper != "LOCALVARS";
    f.current.Set("%" + name + "%");
    f.hasAmount = fields.size() > 1;
    if (f.hasAmount) f.amount.Set(fields[1]);
    lf.arithReady = true;
  }
  return f.fast ? &f : nullptr;
}

// Add and Sub. Plain whole numbers of up to 15 digits add exactly as doubles do, so they are
// added as integers; every other text takes the general way.
void AddOrSub(Engine& e, const std::string& params, bool add) {
  if (ArithForm* f = KeptArithForm(e, params)) {
    // The scratch strings must live as long as the two references below, which may refer to them.
    // Without an amount field, the untouched scratch serves as an empty amount.
    std::string currentScratch, amountScratch;
    const std::string& current = e.Resolve(f->current, currentScratch);
    const std::string& amountText = f->hasAmount ? e.Resolve(f->amount, amountScratch) : amountScratch;
    int64_t cur = 0, amount = 0;
    if (PlainWholeNumber(current, cur) && PlainWholeNumber(amountText, amount)) {
      // With 15 digits at most on each side, the sum has at most 16 digits and a sign, so it
      // neither overflows int64_t nor fills the buffer.
      char buf[24];
      char* end = std::to_chars(buf, buf + sizeof buf, add ? cur + amount : cur - amount).ptr;
      std::string_view result(buf, static_cast<size_t>(end - buf));
      if (!e.AssignFast(f->target, result)) e.PutVariable(f->target.name, result);
      return;
    }
    // Hands on the texts already resolved, so that the references on the line are not resolved a
    // second time.
    AddOrSubValues(e, params, add, f->target.name, current, amountText);
    return;
  }
  auto f = SplitPositional(params, 2);
  const std::string& name = f[0];
  // A bare name is wrapped to read its value: N becomes "%N%". A name that already holds "%" is
  // resolved as it stands.
  std::string current = e.GetVariable(name.find('%') != std::string::npos ? name : "%" + name + "%");
  std::string amountText = f.size() > 1 ? e.GetVariable(f[1]) : std::string();
  AddOrSubValues(e, params, add, name, current, amountText);
}

bool ToInt32(const std::string& s, int32_t& out) {
  int64_t v;
  // The range is checked before narrowing: 2147483648 is refused instead of wrapping to a negative
  // number. `out` keeps its value on failure.
  if (!TryTextToInt64(TrimBlanks(s), v) || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// The parts of a Let> line's parameter text as Let cuts them; `fast` stays false where Let
// trims, evaluates a braced value, resolves the name, or has side effects.
void CompileLet(const std::string& params, LetForm& f) {
  // Stays false on each early return and turns true only at the very end, so a half-filled form is
  // never used.
  f.fast = false;
  size_t eq = params.find('=');
  if (eq == std::string::npos) return;
  std::string rawName = params.substr(0, eq);
  std::string value = params.substr(eq + 1);
  // Refused whether or not complex expressions are enabled: that is decided when the line runs,
  // while this form is kept across runs.
  if (value.size() >= 2 && value.front() == '{' && value.back() == '}') return;
  if (rawName.empty() || rawName.find('%') != std::string::npos) return;
  if (rawName == "RND_SEED" || rawName == "APP_TITLE" || rawName == "DECIMAL_SEPARATOR" || rawName == "THOUSAND_SEPARATOR")
    return;
  f.target.name = rawName;
  f.target.upper = UpperAscii(rawName);
  if (f.target.upper == "LOCALVARS") return;
  f.op = 0;
  // The order of the kinds decides, not their place in the text: "X=2*3+4" is cut at "+" into
  // "2*3" and "4". The first kind found ends the search even if it lies in the name, as in
  // "A-B=5-2", which is then a plain assignment. Engine::Let must search in the same order, or one
  // line would give two results.
  for (char c : {'+', '*', '/', '-'}) {
    size_t p = params.find(c);
    if (p != std::string::npos) {
      if (p > eq) {
        f.op = c;
        f.left.Set(std::string_view(params).substr(eq + 1, p - eq - 1));
        f.right.Set(std::string_view(params).substr(p + 1));
      }
      break;
    }
  }
  // Kept whole even when an operator was found, as the fallback for operands that do not compute.
  f.value.Set(value);
  f.fast = true;
}

// Let> on the running line's kept form; false when the general Let must run (nothing has been
// resolved then).
bool KeptLet(Engine& e, const std::string& params) {
  CompiledLine* cl = e.HasRun() ? e.run().current : nullptr;
  if (!cl || &cl->params != &params) return false;
  LineForm& lf = cl->Form();
  LetForm& f = lf.let;
  if (!lf.letReady) {
    CompileLet(params, f);
    lf.letReady = true;
  }
  // Asked on every run, because a script can change the setting between two runs of the line and
  // the kept parts are untrimmed.
  if (!f.fast || e.vars().FixedIs(kIgnoreSpaces, "1")) return false;
  std::string scratch, leftScratch, rightScratch;
  const std::string* assigned = nullptr;
  if (f.op) {
    const std::string& left = e.Resolve(f.left, leftScratch);
    const std::string& right = e.Resolve(f.right, rightScratch);
    int64_t l = 0, r = 0;
    // The bound is on the result too: 600000000000000 + 600000000000000 has whole operands but
    // reaches 10^15, so it is computed as doubles below.
    if ((f.op == '+' || f.op == '-') && PlainWholeNumber(left, l) && PlainWholeNumber(right, r) &&
        std::llabs(f.op == '+' ? l + r : l - r) < 1000000000000000) {
      // Exact as doubles, and printed as whole numbers below 10^15.
      char buf[24];
      char* end = std::to_chars(buf, buf + sizeof buf, f.op == '+' ? l + r : l - r).ptr;
      std::string_view result(buf, static_cast<size_t>(end - buf));
      if (!e.AssignFast(f.target, result)) e.PutVariable(f.target.name, result);
      return true;
    }
    double lv = 0, rv = 0, res = 0;
    bool computed = false;
    if (NumericValue(left, lv) && NumericValue(right, rv)) {
      if (f.op == '/' && rv == 0) {
        e.PerformError("Division by zero");
        // True means the line is dealt with. Returning false would send it through the general
        // Let, which would report the same error again.
        return true;
      }
      // Both operands must be read by the same method; if NumericValue refuses either one, both
      // are tried again with the current decimal separator.
      computed = Compute(lv, rv, f.op, res);
    } else if (TryTextToFloat(left, NumberFormat::decimal(), lv) && TryTextToFloat(right, NumberFormat::decimal(), rv)) {
      computed = Compute(lv, rv, f.op, res);
    }
    if (computed) {
      scratch = FormatGeneral(res);
      assigned = &scratch;
    } else {
      // The text was no computation after all: "X=well-known" is cut at "-", finds no numbers, and
      // stores the whole value.
      scratch = e.GetVariable(f.value.text);
      assigned = &scratch;
    }
  } else {
    assigned = &e.Resolve(f.value, scratch);
  }
  if (!e.AssignFast(f.target, *assigned)) e.PutVariable(f.target.name, *assigned);
  return true;
}

}  // namespace

void Engine::Let(const std::string& params) {
  // The general way below also covers what the kept form refuses: trimming, references in the
  // name, braced values and side effects. Where both apply they must agree on the result.
  if (KeptLet(*this, params)) return;
  size_t eq = params.find('=');
  if (eq == std::string::npos) {
    PerformError("Error with Let>" + params + ", = missing.");
    return;
  }
  VariableStore& vs = vars();
  // Kept untrimmed and unresolved, since ApplySideEffects goes by the name as written.
  std::string rawName = params.substr(0, eq);
  std::string name = rawName;
  std::string value = params.substr(eq + 1);
  if (vs.FixedIs(kIgnoreSpaces, "1")) {
    name = std::string(TrimBlanks(name));
    value = std::string(TrimBlanks(value));
  }
  // The name's references resolve first, whatever the value is.
  if (name.find('%') != std::string::npos) name = GetVariable(name, false);
  if (value.size() >= 2 && value.front() == '{' && value.back() == '}' && ComplexExpressionsEnabled(*this)) {
    std::string text;
    bool ok;
    {
      // The inner block ends the guard before PutVariable, so the assignment already runs under
      // the restored setting.
      IgnoreSpacesOff guard(vs);
      std::string inner = value.substr(1, value.size() - 2);
      std::string prepared = PrepareExpression(*this, inner);
      ok = EvaluateExpressionText(*this, prepared, text, true);
    }
    // An expression without a value leaves the variable as it was; the `true` above has the
    // failure handled by ExpressionFailed.
    if (ok) PutVariable(name, text);
    return;
  }

  std::string valueText = params.substr(eq + 1);
  std::string assigned;
  size_t opPos = std::string::npos;
  char op = 0;
  for (char c : {'+', '*', '/', '-'}) {
    size_t p = params.find(c);
    if (p != std::string::npos) {
      opPos = p;
      op = c;
      break;
    }
  }
  // Only an operator after the "=" splits the value. Each side is resolved on its own, so "%A%+1"
  // adds to the content of A.
  if (op && opPos > eq) {
    std::string left = GetVariable(params.substr(eq + 1, opPos - eq - 1));
    std::string right = GetVariable(params.substr(opPos + 1));
    double l = 0, r = 0, res = 0;
    bool computed = false;
    if (NumericValue(left, l) && NumericValue(right, r)) {
      if (op == '/' && r == 0) {
        PerformError("Division by zero");
        return;
      }
      computed = Compute(l, r, op, res);
    } else if (TryTextToFloat(left, NumberFormat::decimal(), l) && TryTextToFloat(right, NumberFormat::decimal(), r)) {
      computed = Compute(l, r, op, res);  // a failed computation falls back to the plain text
    }
    assigned = computed ? FormatGeneral(res) : GetVariable(valueText);
  } else if (op && opPos < eq) {
    // The operator lies in the name: only the first kind found counts, so this is plain.
    assigned = GetVariable(valueText);
  } else {
    assigned = GetVariable(valueText);
  }
  PutVariable(name, assigned);
  // Comes after the assignment, so the variable already holds its new value when the engine
  // setting follows.
  ApplySideEffects(*this, rawName, valueText);
}

namespace {

// Let>name=value
void vrLet(Engine& e, const std::string& params) { e.Let(params); }

// ConCat>name,text
void ConCat(Engine& e, const std::string& params) {
  auto f = SplitPositional(params, 2);
  std::string name = f[0];
  bool pct = name.find('%') != std::string::npos;
  std::string value = e.GetVariable(pct ? name : "%" + name + "%");
  std::string addition = f.size() > 1 ? e.GetVariable(f[1]) : std::string();
  // Cuts the first and last character, turning "%A%" into the target A. This must follow the read
  // above, which needs the signs.
  if (pct) name = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
  e.PutVariable(name, value + addition);
}

// Add>name,amount
void vrAdd(Engine& e, const std::string& params) { AddOrSub(e, params, true); }
// Sub>name,amount
void vrSub(Engine& e, const std::string& params) { AddOrSub(e, params, false); }

// MidStr>text,start,length,result
void vrSubString(Engine& e, const std::string& params) {
  auto f = SplitPositional(params, 4);
  std::string text = e.GetVariable(f[0]);
  int32_t start = 0, length = 0;
  // The field count is tested first, which keeps f[1] and f[2] from being read when they are
  // absent. An empty text also makes the call invalid.
  bool valid = f.size() > 2 && ToInt32(e.GetVariable(f[1]), start) && ToInt32(e.GetVariable(f[2]), length) && !text.empty();
  std::string result = f.size() > 3 ? f[3] : std::string();
  if (valid && !result.empty()) {
    // Positions count from 1, and smaller starts are raised to 1. With "hello", start 2 and length
    // 3, the cut begins at offset 1 and gives "ell"; a length of 0 or less gives an empty text.
    if (start < 1) start = 1;
    std::string sub = length <= 0 ? std::string() : CodePointSubstr(text, static_cast<size_t>(start - 1), static_cast<size_t>(length));
    // An error only when exactly one of the two holds: good input without a result name, or a
    // result name with bad input. When both are missing the command does nothing.
    e.PutVariable(result, sub);
  } else if (valid != !result.empty()) {
    e.PerformError("Error in SubString Command.");
  }
}

// Position>substring,text,start,result[,relative]
void vrPosition(Engine& e, const std::string& params) {
  auto f = SplitPositional(params, 5);
  std::string sub = e.GetVariable(f[0]);
  std::string text = f.size() > 1 ? e.GetVariable(f[1]) : std::string();
  std::string startText = f.size() > 2 ? e.GetVariable(f[2]) : std::string();
  std::string result = f.size() > 3 ? f[3] : std::string();
  std::string relative = f.size() > 4 ? e.GetVariable(f[4]) : std::string("TRUE");
  size_t len = CodePointCount(text);
  // Unsigned, so a negative start wraps to a huge number: -1 becomes 4294967295, lies beyond the
  // text and gives "0" below.
  uint32_t start = MyStrToInt(startText);
  // Tested before the validity check, so an empty text or a start past its end answers "0" and
  // raises no error.
  if (text.empty() || start > len) {
    e.PutVariable(result, "0");
    return;
  }
  int64_t st;
  bool valid = TryTextToInt64(TrimBlanks(startText), st) && !sub.empty() && !text.empty();
  // True when exactly one of valid input and a result name is present; with neither, the next test
  // leaves silently.
  if (valid == result.empty()) {
    e.PerformError("Error in Position Command.");
    return;
  }
  if (!valid) return;
  size_t from = start < 1 ? 1 : start;
  size_t found = CodePointPos(sub, text, from);
  size_t value;
  // Counts from the start position: "l" in "hello" from 2 is found at 3 and gives 3 - 2 + 1 = 2,
  // or 3 when `relative` is FALSE. Not found must stay 0, because the unsigned subtraction would
  // wrap.
  if (UpperAscii(relative) != "FALSE") value = found == 0 ? 0 : found - from + 1;
  else value = found;
  e.PutVariable(result, std::to_string(value));
}

// Length>text,result
void StrLength(Engine& e, const std::string& params) {
  auto f = SplitPositional(params, 2);
  std::string text = e.GetVariable(f[0]);
  // Without a result field the command ends quietly, after the text has been resolved.
  if (f.size() < 2) return;
  e.PutVariable(f[1], std::to_string(CodePointCount(text)));
}

}  // namespace

void RegisterLetHandlers(HandlerRegistry& r) {
  // These names are the keys the command table refers to, not the script's command words: MidStr
  // is served by vrSubString. Add ends the process on a repeated name, so this function may run
  // only once.
  static const HandlerDef defs[] = {
      {"vrLet", vrLet},
      {"ConCat", ConCat},
      {"vrAdd", vrAdd},
      {"vrSub", vrSub},
      {"vrSubString", vrSubString},
      {"vrPosition", vrPosition},
      {"StrLength", StrLength},
  };
  r.Add(defs);
}

}  // namespace tw
