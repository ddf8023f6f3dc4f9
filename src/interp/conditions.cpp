// Conditions: If> comparisons and braced conditions, the file/folder/window tests turned into
// If> text, IfFileChanged, and the While/Until loop conditions.
#include <glob.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "commands/desktop_ready.h"
#include "commands/windows/window_matching.h"
#include "interp/engine.h"
#include "interp/expression/expression.h"
#include "interp/interpreter.h"
#include "interp/number_format.h"
#include "interp/text.h"

namespace tw {

namespace {

// Only the first comma cuts: "a,b,c" gives "a" and "b,c". Without a comma the whole text is the
// true label and the false label is emptied.
void SplitLabels(const std::string& labels, std::string& t, std::string& f) {
  size_t c = labels.find(',');
  if (c == std::string::npos) {
    t = labels;
    f.clear();
  } else {
    t = labels.substr(0, c);
    f = labels.substr(c + 1);
  }
}

// Reads a prepared condition as a truth value; no value: false (and the stop unless errors are
// ignored).
bool EvaluateCondition(Engine& e, const std::string& prepared, bool& ok) {
  expr::ValuePtr v = expr::CompileExpression(prepared, e.LineNumber(), false);
  if (!v) {
    ok = false;
    return false;
  }
  ok = true;
  return v->AsBoolean();
}

// A name without wildcards needs only to exist, whatever kind of entry it is. With wildcards
// GLOB_PERIOD also lets them match names that begin with a dot.
bool AnyMatch(const std::string& pattern) {
  if (pattern.empty()) return false;
  struct stat st {};
  if (pattern.find_first_of("*?[") == std::string::npos) return stat(pattern.c_str(), &st) == 0;
  glob_t g{};
  int rc = glob(pattern.c_str(), GLOB_NOSORT | GLOB_PERIOD, nullptr, &g);
  bool found = rc == 0 && g.gl_pathc > 0;
  globfree(&g);
  return found;
}

// Packs a date so that whole numbers order as dates do: 5 March 2024 gives 20240305. The fields
// need adjusting because tm_year counts from 1900 and tm_mon from 0.
long YyyyMmDd(const std::tm& t) { return (t.tm_year + 1900L) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday; }

}  // namespace

// Cuts the text into operands, operator and labels, and returns the outcome. With `perform` false
// a braced condition is not evaluated and a missing operator raises no error, so SkipToElseOrEndIf
// can ask just for the labels. Unbraced operands are still resolved in that case. When no operator
// is found the label arguments are left as they came in.
bool CompareTwoValues(Engine& e, const std::string& value, std::string& trueLabel, std::string& falseLabel,
                      bool perform) {
  size_t close = value.find('}');
  if (!value.empty() && value[0] == '{' && close != std::string::npos) {
    std::string inner = value.substr(1, close - 1);
    bool literal = inner == "true" || inner == "false";
    if (literal || ComplexExpressionsEnabled(e)) {
      // Steps over the brace and the comma after it: in "{x},a,b" the brace is at 2, so the labels
      // start at 4 and read "a,b".
      std::string labels = close + 2 <= value.size() ? value.substr(close + 2) : std::string();
      bool outcome = false;
      if (perform) {
        if (literal) {
          outcome = inner == "true";
        } else {
          bool ok = false;
          outcome = EvaluateCondition(e, PrepareExpression(e, inner), ok);
          if (!ok) {
            outcome = false;
            ExpressionFailed(e);
          }
        }
      }
      SplitLabels(labels, trueLabel, falseLabel);
      return outcome;
    }
  }
  std::string text = value;
  // The added comma gives the right operand an end when the line has no labels: "a=b" is cut as
  // "a=b,".
  if (text.find(',') == std::string::npos) text += ',';
  size_t opPos;
  std::string op;
  if ((opPos = text.find('=')) != std::string::npos) {
    op = "=";
  } else if (text.find("<>") == std::string::npos && (opPos = text.find('<')) != std::string::npos) {
    op = "<";
  } else if (text.find("<>") == std::string::npos && (opPos = text.find('>')) != std::string::npos) {
    op = ">";
  } else if ((opPos = text.find("<>")) != std::string::npos) {
    op = "<>";
  } else {
    if (perform) e.PerformError("Missing =,<,> or <> in If Statement.");
    return false;
  }
  std::string left = e.GetVariable(text.substr(0, opPos));
  std::string rightSide = text.substr(opPos + op.size());
  std::string right, labels;
  size_t rb = rightSide.find('}');
  if (!rightSide.empty() && rightSide[0] == '{' && rb != std::string::npos) {
    right = e.GetVariable(rightSide.substr(0, rb + 1));
    labels = rb + 2 <= rightSide.size() ? rightSide.substr(rb + 2) : std::string();
  } else {
    size_t comma = text.find(',');
    // The first comma of the whole text; the operator lies before it in normal lines.
    if (comma < opPos + op.size()) comma = opPos + op.size() + rightSide.find(',');
    right = e.GetVariable(text.substr(opPos + op.size(), comma - opPos - op.size()));
    labels = text.substr(comma + 1);
  }
  SplitLabels(labels, trueLabel, falseLabel);
  int cmp;
  // Both sides must be numeric to compare by value. "10" is above "9" as a number, but below it as
  // text, which is how a number and a word are compared.
  if (double l = 0, r = 0; NumericValue(left, l) && NumericValue(right, r)) {
    cmp = l < r ? -1 : (l > r ? 1 : 0);
  } else {
    int c = left.compare(right);
    cmp = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (op == "=") return cmp == 0;
  if (op == "<>") return cmp != 0;
  if (op == "<") return cmp < 0;
  return cmp > 0;
}

// Takes file, age and up to two labels from one text. The age is a number of days with an optional
// leading operator, and whole calendar dates in local time are compared, not times of day. Both
// labels are resolved here, before the file is looked at.
bool FileChangedSince(Engine& e, const std::string& params, std::string& tLabel, std::string& fLabel) {
  size_t c1 = params.find(',');
  std::string file = e.GetVariable(params.substr(0, c1));
  std::string rest = c1 == std::string::npos ? std::string() : params.substr(c1 + 1);
  std::string age;
  size_t c2 = rest.find(',');
  tLabel.clear();
  fLabel.clear();
  if (c2 != std::string::npos) {
    age = e.GetVariable(rest.substr(0, c2));
    std::string labels = rest.substr(c2 + 1);
    size_t c3 = labels.find(',');
    if (c3 != std::string::npos) {
      fLabel = e.GetVariable(labels.substr(c3 + 1));
      tLabel = e.GetVariable(labels.substr(0, c3));
    } else {
      tLabel = e.GetVariable(labels);
    }
  } else {
    age = e.GetVariable(rest);
  }
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) {
    e.PerformError("File specifed in IfFileChangedSince is not valid.");
    return false;
  }
  std::tm mt{};
  localtime_r(&st.st_mtime, &mt);
  long f = YyyyMmDd(mt);
  char sel = age.empty() ? 0 : age[0];
  bool hasOp = sel == '<' || sel == '=' || sel == '>';
  uint32_t n = MyStrToInt(hasOp ? age.substr(1) : age);
  time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  // The day may drop to zero or below here; mktime turns that into the right day of an earlier
  // month. Noon and an unset daylight flag keep a clock change from moving the date.
  today.tm_mday -= static_cast<int>(n);
  today.tm_hour = 12;
  today.tm_isdst = -1;
  mktime(&today);
  long d = YyyyMmDd(today);
  // "<" asks for a change more recent than the day n days back: on 10 March "<3" gives d = 7
  // March, so a file changed on 8 March passes.
  if (sel == '<') return d < f;
  if (sel == '>') return f < d;
  return f == d;
}

// Turns the test's outcome into braced text that CompareTwoValues can read back without evaluating
// an expression, since it takes "true" and "false" literally.
std::string ConvertIfTest(Engine& e, const std::string& code, const std::string& params) {
  size_t c1 = params.find(',');
  std::string subjectText = params.substr(0, c1);
  std::string tLabel, fLabel;
  if (c1 != std::string::npos) {
    size_t c2 = params.find(',', c1 + 1);
    tLabel = params.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    if (c2 != std::string::npos) fLabel = params.substr(c2 + 1);
  }
  bool outcome = false;
  if (code == "IFC") {
    // The age stands where the other tests have their true label, so both labels cut above are
    // replaced by the ones this call finds.
    outcome = FileChangedSince(e, params, tLabel, fLabel);
  } else {
    std::string subject = e.GetVariable(subjectText);
    if (code == "IFW") {
      if (!DesktopReady(e))
        outcome = false;
      else if (e.FlagOn("WIN_USEHANDLE"))
        outcome = e.desktop().windows().Exists(MyStrToInt(subject));
      else {
        std::string fullTitle;
        outcome = windows::IsWindowPresent(e, subject, fullTitle, windows::CommandMatchSettings(e));
      }
    } else if (code == "IFE") {
      outcome = AnyMatch(subject);
    } else if (code == "IFD") {
      struct stat st {};
      outcome = stat(subject.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
  }
  if (outcome) return tLabel.empty() ? "{true}" : "{true}," + tLabel;
  // A false outcome with a false label is written as a true condition whose only label is that
  // one, which makes the jump.
  if (!fLabel.empty()) return "{true}," + fLabel;
  // The true label is kept even though the test failed: DoIf then goes on with the next line,
  // whereas a bare "{false}" makes it look for an Else or EndIf.
  return tLabel.empty() ? "{false}" : "{false}," + tLabel;
}

bool LoopCondition(Engine& e, const std::string& code, const std::string& params, std::string& loopName) {
  std::string expression;
  loopName = params;
  size_t close = params.find('}');
  if (!params.empty() && params[0] == '{' && close == params.size() - 1) {
    expression = PrepareExpression(e, params.substr(1, params.size() - 2));
  } else {
    // Without a comparison an Until gets a false condition and a While an empty one, which counts
    // as true below, so both kinds keep looping.
    expression = code == "UNT" ? "1=0" : "";
    static const char* const kForms[] = {",", "=", ">", "<", "<>", ">=", "<="};
    // The loop has no break, because the last form found wins and the longer operators come last.
    // "x>=5" is first cut at "=", then at ">", and finally at ">=" into "x" and "5", which
    // replaces both earlier results, loop name included.
    for (const char* form : kForms) {
      size_t at = params.find(form);
      if (at == std::string::npos) continue;
      std::string op = std::string(form) == "," ? "=" : form;
      loopName = params.substr(0, at);
      std::string left = e.GetVariable(loopName);
      std::string right = e.GetVariable(params.substr(at + std::string(form).size()));
      double l, r;
      char dec = NumberFormat::decimal();
      // Two numbers are compared as numbers; otherwise both sides are quoted so that the
      // expression compares them as text.
      if (TryTextToFloat(left, dec, l) && TryTextToFloat(right, dec, r))
        expression = left + op + right;
      else
        expression = "\"" + left + "\"" + op + "\"" + right + "\"";
    }
  }
  if (expression.empty()) return true;
  try {
    bool ok = false;
    bool v = EvaluateCondition(e, expression, ok);
    return ok ? v : true;
  } catch (const expr::EvalFailure&) {
    // A condition that fails counts as true: DoUntil then leaves its loop and DoWhile enters its
    // body.
    return true;
  }
}

}  // namespace tw
