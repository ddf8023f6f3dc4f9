// Control constructs: comments, include, labels and jumps, repeat and while loops, if blocks,
// subroutines, skip label, VBScript, dialog and data blocks. The constructs find their lines by
// scanning the script list; labels and subroutine headers are answered from an index that gives
// the same first match as a scan from the first line.
#include <sys/stat.h>

#include <cstdio>

#include "interp/engine.h"
#include "interp/handler_registry.h"
#include "interp/interpreter.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/recognition.h"
#include "interp/script_file.h"
#include "interp/script_limits.h"
#include "interp/script_lines.h"
#include "interp/text.h"

namespace tw {

namespace {

// Signed, because the scans below count down past zero and use -1 for "none".
long Size(const Run& run) { return static_cast<long>(run.lines.size()); }

bool IgnoreSpaces(Engine& e) { return e.vars().FixedIs(kIgnoreSpaces, "1"); }

// An exact match ignores the IGNORESPACES setting; otherwise that setting makes blanks around
// either name irrelevant.
bool NamesMatch(Engine& e, std::string_view found, std::string_view target, bool exact) {
  if (!exact && IgnoreSpaces(e)) return TrimBlanks(found) == TrimBlanks(target);
  return found == target;
}

// Index of the block comment's end line at or after `i`, or the list's size.
long BlockEnd(const Run& run, long i) {
  for (; i < Size(run); ++i)
    if (IsBlockCommentEnd(run.lines[static_cast<size_t>(i)])) return i;
  return Size(run);
}

// Records the first line of each label and subroutine name; emplace leaves an existing entry
// alone, so a later duplicate is never found. Names inside block comments are not indexed.
void BuildIndex(Run& run) {
  auto& ix = run.index;
  for (long i = 0; i < Size(run); ++i) {
    const std::string& l = run.lines[static_cast<size_t>(i)];
    if (IsBlockCommentStart(l)) {
      // Lands on the comment's last line, and the loop's own step moves past it. A comment that is
      // never closed gives the list's size, which ends the scan.
      i = BlockEnd(run, i + 1);
      continue;
    }
    if (IsLabelLine(l)) {
      std::string n = LineName(l, 6);
      ix.labels.emplace(n, i);
      // Names are kept both as written and trimmed, so IGNORESPACES can change during a run
      // without a rebuild.
      ix.labelsTrimmed.emplace(std::string(TrimBlanks(n)), i);
    } else if (IsSubHeaderLine(l)) {
      std::string n = LineName(l, 4);
      ix.subs.emplace(n, i);
      ix.subsTrimmed.emplace(std::string(TrimBlanks(n)), i);
    }
  }
  ix.valid = true;
}

// First label line named `target` from the top of the script; -1 when none.
long FindLabel(Engine& e, Run& run, const std::string& target, bool exact) {
  // Built on the first search. The index holds line numbers, so it is of use only while the list
  // keeps its lines in place.
  if (!run.index.valid) BuildIndex(run);
  bool trim = !exact && IgnoreSpaces(e);
  auto& map = trim ? run.index.labelsTrimmed : run.index.labels;
  auto it = map.find(trim ? std::string(TrimBlanks(target)) : target);
  return it == map.end() ? -1 : it->second;
}

long FindSubHeader(Engine& e, Run& run, const std::string& target) {
  if (!run.index.valid) BuildIndex(run);
  bool trim = IgnoreSpaces(e);
  auto& map = trim ? run.index.subsTrimmed : run.index.subs;
  auto it = map.find(trim ? std::string(TrimBlanks(target)) : target);
  return it == map.end() ? -1 : it->second;
}

// Label search: leaves the pointer after the label, or at the end of the list.
bool LabelSearch(Engine& e, Run& run, const std::string& target, bool exact) {
  long at = FindLabel(e, run, target, exact);
  run.ptr = at < 0 ? Size(run) : at + 1;
  return at >= 0;
}

// A label line named `target` at or after `from` (forward scan with comment blocks).
long ScanLabelFrom(Engine& e, Run& run, long from, const std::string& target) {
  // Unlike the index, which knows only the first match in the script, this finds a label that
  // follows a given line, as DoEndSub needs for skip labels.
  for (long i = from; i < Size(run); ++i) {
    const std::string& l = run.lines[static_cast<size_t>(i)];
    if (IsBlockCommentStart(l)) {
      i = BlockEnd(run, i + 1);
      continue;
    }
    if (IsLabelLine(l) && NamesMatch(e, LineName(l, 6), target, false)) return i;
  }
  return -1;
}

}  // namespace

// `run.ptr` already stands on the line after the one being run, here and in the handlers below, so
// the running line is `run.ptr - 1`.
void HandleComments(Engine&, Run& run, const std::string& line) {
  if (IsBlockCommentStart(line)) {
    long end = BlockEnd(run, run.ptr);
    run.ptr = end < Size(run) ? end + 1 : Size(run);
    return;
  }
  // A row of "//" lines is passed in one go. The loop stops short of the list's last line, which
  // is left to run in its own turn.
  if (LineT(line).substr(0, 2) == "//") {
    while (run.ptr < Size(run) - 1 && LineT(run.lines[static_cast<size_t>(run.ptr)]).substr(0, 2) == "//") ++run.ptr;
  }
}

namespace {

// Device and inode name the file itself, so two paths or links that lead to one file are
// recognised as the same.
Run::IncludedFile Identify(const struct stat& st, uint32_t parent) {
  Run::IncludedFile f;
  f.known = true;
  f.device = static_cast<uint64_t>(st.st_dev);
  f.inode = static_cast<uint64_t>(st.st_ino);
  f.parent = parent;
  return f;
}

// Starts recording where lines come from: every line so far is the run's own script's.
void StartLineOrigins(Run& run) {
  // Entry 0 stands for the run's own script and is its own parent. It stays unknown when the run
  // is not a file run or the file cannot be examined, and SameFile never matches an unknown entry.
  if (run.includes.empty()) {
    Run::IncludedFile own;
    struct stat st {};
    if (run.kind == RunKind::File && stat(run.scriptName.c_str(), &st) == 0) own = Identify(st, 0);
    run.includes.push_back(own);
  }
  run.lineOrigins.assign(run.lines.size(), 0);
}

bool SameFile(const Run::IncludedFile& a, const Run::IncludedFile& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

// Counts one extra byte per line for its line end.
size_t LineBytes(const std::vector<std::string>& lines) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.size() + 1;
  return n;
}

}  // namespace

// Puts the file's lines in place of the Include> line and runs on from the first of them. All
// checks come before the list is touched, so a refused include leaves the script as it was.
void HandleInclude(Engine& e, Run& run, const std::string& line) {
  std::string_view t = LineT(line);
  size_t gt = t.find('>');
  std::string file = e.GetVariable(gt == std::string_view::npos ? std::string() : std::string(t.substr(gt + 1)));
  struct stat st {};
  // An empty name, a missing file or anything but a regular file is passed over without an error.
  if (file.empty() || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  long at = run.ptr - 1;
  // Origins run parallel to the lines. Differing sizes mean they have not been recorded yet, and
  // the lookup below needs an entry for this line.
  if (run.lineOrigins.size() != run.lines.size()) StartLineOrigins(run);
  const uint32_t parent = run.lineOrigins[static_cast<size_t>(at)];
  const Run::IncludedFile self = Identify(st, parent);
  // The file must not be the one holding this Include> line, nor any file that included that.
  int nesting = 0;
  // Climbs from the including file to the script itself through the parents. If the script (0)
  // includes one file (1) and that includes another (2), an Include> line in the last one visits
  // 2, 1 and 0, for a nesting of 3.
  for (uint32_t f = parent;; f = run.includes[f].parent) {
    if (SameFile(run.includes[f], self)) {
      e.PerformError("Include cycle: " + file + " is already being included");
      return;
    }
    ++nesting;
    // Entry 0 names itself as parent, so without this stop the climb would never end.
    if (f == 0) break;
  }
  if (nesting > kMaxIncludeNesting) {
    e.PerformError("Includes nested too deep (at most " + std::to_string(kMaxIncludeNesting) + "): " + file);
    return;
  }
  std::vector<std::string> inserted;
  ScriptFileLoad load = LoadScriptFile(file, inserted);
  // A file that cannot be read is passed over like a missing one; other load failures are
  // reported.
  if (load.error == ScriptFileError::CannotRead) return;
  if (!load.ok()) {
    e.PerformError(load.Message(file));
    return;
  }
  if (LineBytes(run.lines) + LineBytes(inserted) > kMaxScriptFileBytes) {
    e.PerformError("Error Attempting to open : " + file + " (a script with its includes holds at most " +
                   std::to_string(kMaxScriptFileBytes >> 20) + " MiB)");
    return;
  }
  // Taken before the push, so it is the index the new entry gets.
  const uint32_t origin = static_cast<uint32_t>(run.includes.size());
  run.includes.push_back(self);
  run.lines.erase(run.lines.begin() + at);
  run.lines.insert(run.lines.begin() + at, inserted.begin(), inserted.end());
  // The same edit as for the lines, at the same place; otherwise later includes would be traced to
  // the wrong file.
  run.lineOrigins.erase(run.lineOrigins.begin() + at);
  run.lineOrigins.insert(run.lineOrigins.begin() + at, inserted.size(), origin);
  run.ptr = at;
  // Line numbers kept from before the insertion no longer fit, so this follows every edit of the
  // list.
  run.LinesChanged();
}

namespace {

// The running line's kept form, nullptr when `params` is not that line's parameter text.
LineForm* KeptForm(Run& run, const std::string& params) {
  // Compares addresses, not contents: text that a caller built itself gets no form, even if it
  // reads the same as the line's own.
  CompiledLine* cl = run.current;
  return cl && &cl->params == &params ? &cl->Form() : nullptr;
}

}  // namespace

void DoGoto(Engine& e, Run& run, const std::string& params) {
  // Declared out here because `targetText` may point into it until the end of the function.
  std::string scratch;
  const std::string* targetText = nullptr;
  long at;
  if (LineForm* lf = KeptForm(run, params)) {
    GotoForm& g = lf->jump;
    if (!lf->jumpReady) {
      g.target.Set(params);
      lf->jumpReady = true;
    }
    targetText = &e.Resolve(g.target, scratch);
    // The label found for a name stays right until the lines change (which drops the form);
    // with IGNORESPACES the search trims, so it is asked again.
    if (g.lastLine != -2 && g.lastName == *targetText && !IgnoreSpaces(e)) {
      at = g.lastLine;
    } else {
      at = FindLabel(e, run, *targetText, false);
      if (!IgnoreSpaces(e)) {
        g.lastName = *targetText;
        g.lastLine = at;
      }
    }
  } else {
    scratch = e.GetVariable(params);
    targetText = &scratch;
    at = FindLabel(e, run, scratch, false);
  }
  const std::string& target = *targetText;
  // A missing label sends the run to its end before the error is raised.
  if (at < 0) {
    run.ptr = Size(run);
    e.PerformError("Label " + target + " Not Found!");
    return;
  }
  run.ptr = at + 1;
  // A jump made inside a subroutine is checked by reading the script from the top to the label.
  // With the header at 10 and the end line at 20, a label at 15 is inside, one at 25 has passed
  // the end, and one at 5 has not reached the header. The last two raise the message, although the
  // jump itself has been made.
  if (!run.subs.empty()) {
    std::string sub = UpperAscii(run.subs.back().SubName);
    bool passedHeader = false, passedEnd = false;
    for (long i = 0; i < at; ++i) {
      const std::string& l = run.lines[static_cast<size_t>(i)];
      if (IsBlockCommentStart(l)) {
        i = BlockEnd(run, i + 1);
        continue;
      }
      std::string u = UpperAscii(LineT(l));
      if (u == "SRT>" + sub) passedHeader = true;
      if (u == "END>" + sub) passedEnd = true;
    }
    if (!passedHeader || passedEnd)
      e.PerformError("Branching out of a subroutine is not recommended and may result in memory loss. Subroutines should be allowed to run to their end.");
  }
}

// A true condition ends the loop by simply going on to the next line. Otherwise the nearest Repeat
// line above with the same name is looked for, skipping block comments from their last line
// upward.
void DoUntil(Engine& e, Run& run, const std::string& params) {
  std::string loopName;
  if (LoopCondition(e, "UNT", params, loopName)) return;
  long i = run.ptr - 2;  // the line above the until line
  while (i >= 0) {
    const std::string& l = run.lines[static_cast<size_t>(i)];
    if (IsBlockCommentEnd(l) && LineT(l).substr(0, 2) != "/*") {
      long j = i - 1;
      while (j >= 0 && LineT(run.lines[static_cast<size_t>(j)]).substr(0, 2) != "/*") --j;
      i = j - 1;
      continue;
    }
    if (IsRepeatLine(l) && NamesMatch(e, LineName(l, 7), loopName, false)) {
      // Points at the Repeat line itself, not past it, so that line runs again on each round.
      run.ptr = i;
      return;
    }
    --i;
  }
  run.ptr = 0;
  e.PerformError("Repeat>" + loopName + " Not Found!");
}

namespace {

bool StartsBlockCommentBackward(const std::string& l) {
  return IsBlockCommentEnd(l) && LineT(l).substr(0, 2) != "/*";
}

// Index of the line above a block comment that ends at `i`, scanning upward (-1 at the top).
long AboveBlockComment(const Run& run, long i) {
  long j = i - 1;
  while (j >= 0 && LineT(run.lines[static_cast<size_t>(j)]).substr(0, 2) != "/*") --j;
  return j - 1;
}

// Pairs While and EndWhile lines with a stack, one pass in each direction. The passes are separate
// because they recognise comments from opposite ends and so may disagree on which lines count.
void BuildWhileIndex(Run& run) {
  using Ix = Run::WhileIndex;
  Ix& ix = run.whileIndex;
  // Lines that a pass never takes for its kind of loop line stay kUnseen. Those it does take start
  // as kNoPartner, so "seen but unmatched" can be told from "not seen".
  ix.endOf.assign(run.lines.size(), Ix::kUnseen);
  ix.startOf.assign(run.lines.size(), Ix::kUnseen);
  // Downward, as the scan of a While whose condition fails: block comments are skipped from
  // their first line.
  std::vector<long> open;
  for (long i = 0; i < Size(run); ++i) {
    const std::string& l = run.lines[static_cast<size_t>(i)];
    if (IsBlockCommentStart(l)) {
      i = BlockEnd(run, i + 1);
      continue;
    }
    if (IsEndWhileLine(l)) {
      if (!open.empty()) {
        ix.endOf[static_cast<size_t>(open.back())] = i;
        open.pop_back();
      }
    } else if (IsWhileLine(l)) {
      ix.endOf[static_cast<size_t>(i)] = Ix::kNoPartner;
      open.push_back(i);
    }
  }
  // Upward, as the scan of an EndWhile: block comments are skipped from their last line.
  std::vector<long> closed;
  for (long i = Size(run) - 1; i >= 0;) {
    const std::string& l = run.lines[static_cast<size_t>(i)];
    if (StartsBlockCommentBackward(l)) {
      i = AboveBlockComment(run, i);
      continue;
    }
    if (IsEndWhileLine(l)) {
      ix.startOf[static_cast<size_t>(i)] = Ix::kNoPartner;
      // Here the EndWhile lines wait on the stack, and each While found above takes the one pushed
      // last, which is the innermost.
      closed.push_back(i);
    } else if (IsWhileLine(l) && !closed.empty()) {
      ix.startOf[static_cast<size_t>(closed.back())] = i;
      closed.pop_back();
    }
    --i;
  }
  ix.valid = true;
}

// The partner of line `at` in `map` (endOf or startOf), or kUnseen.
long WhilePartner(Run& run, std::vector<long> Run::WhileIndex::*map, long at) {
  if (!run.whileIndex.valid) BuildWhileIndex(run);
  const std::vector<long>& m = run.whileIndex.*map;
  // An index outside the table is answered like an unseen line, so the callers fall back to
  // scanning.
  return at >= 0 && at < static_cast<long>(m.size()) ? m[static_cast<size_t>(at)] : Run::WhileIndex::kUnseen;
}

}  // namespace

// A true condition lets the body run. A false one moves past the matching EndWhile, taken from the
// index if it has one.
void DoWhile(Engine& e, Run& run, const std::string& params) {
  std::string name;
  if (LoopCondition(e, "WHI", params, name)) return;
  long end = WhilePartner(run, &Run::WhileIndex::endOf, run.ptr - 1);
  if (end >= 0) {
    run.ptr = end + 1;
    return;
  }
  // Only a line the index did not see is scanned for here; kNoPartner already means that no match
  // exists and goes straight to the error.
  if (end == Run::WhileIndex::kUnseen) {
    // Starts at 1 for this While itself, so the EndWhile that brings it to 0 is the matching one.
    int depth = 1;
    for (long i = run.ptr; i < Size(run); ++i) {
      const std::string& l = run.lines[static_cast<size_t>(i)];
      if (IsBlockCommentStart(l)) {
        i = BlockEnd(run, i + 1);
        continue;
      }
      if (IsEndWhileLine(l)) {
        if (--depth == 0) {
          run.ptr = i + 1;
          return;
        }
      } else if (IsWhileLine(l)) {
        ++depth;
      }
    }
  }
  run.ptr = Size(run);
  e.PerformError("While/EndWhile Mismatch");
}

void DoEndWhile(Engine& e, Run& run) {
  long start = WhilePartner(run, &Run::WhileIndex::startOf, run.ptr - 1);
  if (start >= 0) {
    // Returns to the While line itself, so its condition is tested again before another round.
    run.ptr = start;
    return;
  }
  if (start == Run::WhileIndex::kUnseen) {
    int depth = 1;
    // Starts on the line above the EndWhile, which would otherwise count itself as a nested one.
    long i = run.ptr - 2;
    while (i >= 0) {
      const std::string& l = run.lines[static_cast<size_t>(i)];
      if (StartsBlockCommentBackward(l)) {
        i = AboveBlockComment(run, i);
        continue;
      }
      if (IsEndWhileLine(l)) {
        ++depth;
      } else if (IsWhileLine(l)) {
        if (--depth == 0) {
          run.ptr = i;
          return;
        }
      }
      --i;
    }
  }
  // Going back to the top would meet this EndWhile again and repeat the run for ever.
  run.ptr = Size(run);
  e.PerformError("While/EndWhile Mismatch");
}

namespace {

// Text without a ">" is returned whole.
std::string AfterFirstGt(std::string_view t) {
  size_t gt = t.find('>');
  return std::string(gt == std::string_view::npos ? t : t.substr(gt + 1));
}

// False without a true label: find the matching Else or EndIf.
void SkipToElseOrEndIf(Engine& e, Run& run) {
  // Counts the nested blocks that are still open. Only an If without labels opens a block, since
  // one with labels jumps and has no EndIf of its own.
  int depth = 0;
  for (long i = run.ptr; i < Size(run); ++i) {
    const std::string& l = run.lines[static_cast<size_t>(i)];
    if (IsBlockCommentStart(l)) {
      i = BlockEnd(run, i + 1);
      continue;
    }
    std::string_view t = LineT(l);
    std::string u3 = UpperAscii(t.substr(0, 3));
    if (u3 == "IFW" || u3 == "IFE" || u3 == "IFD" || u3 == "IFC" || u3 == "IFF") {
      std::string p = AfterFirstGt(t);
      if (StartsWithNoCase(t, "IFFILECHANGED") || u3 == "IFC") {
        // The file name is dropped first, because here a comma also separates the age. "f.txt,<3"
        // leaves "<3", which has no comma and so opens a block.
        size_t c = p.find(',');
        p = c == std::string::npos ? std::string() : p.substr(c + 1);
      }
      // No comma means no labels. A text that ends in two commas has its labels left empty and
      // counts as a block too.
      if (p.find(',') == std::string::npos || (p.size() >= 2 && p.substr(p.size() - 2) == ",,")) ++depth;
    } else if (StartsWithNoCase(t, "IF>")) {
      std::string tl, fl;
      // Only the labels are wanted. `perform` is false so that a nested condition is neither
      // evaluated nor reported when skipped over.
      CompareTwoValues(e, AfterFirstGt(t), tl, fl, false);
      if (tl.empty()) ++depth;
    }
    // At depth 0 either an Else or an EndIf ends the skip. Inside a nested block an Else is passed
    // over and only an EndIf closes a level.
    if (IsElseLine(l) || IsEndIfLine(l)) {
      if (depth == 0) {
        run.ptr = i + 1;
        return;
      }
      if (IsEndIfLine(l)) --depth;
    }
  }
  run.ptr = Size(run);
  e.PerformError("Missing ELSE/ENDIF");
}

}  // namespace

namespace {

// The parts of an If> line's parameter text as CompareTwoValues cuts them; `fast` stays false
// for braced conditions and operands, a missing operator and other unusual texts.
void CompileIf(const std::string& value, IfForm& f) {
  // The operators are tried in the same order as in CompareTwoValues, so both paths agree. In
  // "a<>b,yes,no" the "<>" rules out both single signs, leaving operator 'n' of size 2, operands
  // "a" and "b", and labels "yes" and "no".
  f.fast = false;
  if (!value.empty() && value[0] == '{' && value.find('}') != std::string::npos) return;
  std::string text = value;
  if (text.find(',') == std::string::npos) text += ',';
  size_t opPos;
  size_t opSize = 1;
  if ((opPos = text.find('=')) != std::string::npos) {
    f.op = '=';
  } else if (text.find("<>") == std::string::npos && (opPos = text.find('<')) != std::string::npos) {
    f.op = '<';
  } else if (text.find("<>") == std::string::npos && (opPos = text.find('>')) != std::string::npos) {
    f.op = '>';
  } else if ((opPos = text.find("<>")) != std::string::npos) {
    f.op = 'n';
    opSize = 2;
  } else {
    return;
  }
  std::string_view rightSide = std::string_view(text).substr(opPos + opSize);
  // A braced operand may hold commas, so it cannot be cut at the first one.
  if (!rightSide.empty() && rightSide[0] == '{' && rightSide.find('}') != std::string_view::npos) return;
  size_t comma = text.find(',');
  if (comma < opPos + opSize) return;
  // The views point into the local `text`; Set copies them, so the form does not depend on it
  // afterwards.
  f.left.Set(std::string_view(text).substr(0, opPos));
  f.right.Set(std::string_view(text).substr(opPos + opSize, comma - opPos - opSize));
  std::string labels = text.substr(comma + 1);
  size_t c = labels.find(',');
  f.trueLabel = labels.substr(0, c);
  f.falseLabel = c == std::string::npos ? std::string() : labels.substr(c + 1);
  f.fast = true;
}

// Compares as CompareTwoValues does: numbers by value, other texts by their bytes. Plain whole
// numbers of up to 15 digits are exact as doubles, so they compare as integers.
int CompareValues(const std::string& left, const std::string& right) {
  // The integer test comes first because it is the cheaper one. "007" and "7" are equal here, and
  // "10" is above "9".
  if (int64_t l = 0, r = 0; PlainWholeNumber(left, l) && PlainWholeNumber(right, r)) return l < r ? -1 : (l > r ? 1 : 0);
  if (double l = 0, r = 0; NumericValue(left, l) && NumericValue(right, r)) return l < r ? -1 : (l > r ? 1 : 0);
  int c = left.compare(right);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// Runs from the kept form when the line has a fast one, else through CompareTwoValues. Either way
// a chosen label is first searched as a label and then called as a subroutine; with no label to
// take, a false outcome without a true label skips to Else or EndIf.
void DoIf(Engine& e, Run& run, const std::string& params) {
  if (LineForm* lf = KeptForm(run, params)) {
    IfForm& f = lf->cond;
    if (!lf->condReady) {
      CompileIf(params, f);
      lf->condReady = true;
    }
    if (f.fast) {
      std::string leftScratch, rightScratch;
      const std::string& left = e.Resolve(f.left, leftScratch);
      const std::string& right = e.Resolve(f.right, rightScratch);
      int cmp = CompareValues(left, right);
      bool outcome = f.op == '=' ? cmp == 0 : f.op == 'n' ? cmp != 0 : f.op == '<' ? cmp < 0 : cmp > 0;
      const std::string& jump = outcome ? f.trueLabel : f.falseLabel;
      if (!jump.empty()) {
        // Labels are searched by their exact text, so the line found stays right until the
        // lines change, which drops the form.
        long& at = outcome ? f.trueLine : f.falseLine;
        // A failed search is kept as -1, so a name that is really a subroutine is not searched
        // among the labels on each run.
        if (at == -2) at = FindLabel(e, run, jump, true);
        if (at >= 0) {
          run.ptr = at + 1;
          return;
        }
        // `run.ptr` has not moved on this path, so the subroutine returns to the line after the
        // If.
        CallSubroutine(e, run, jump);
        return;
      }
      // With a true label but no false one, a false outcome just goes on with the next line.
      if (!outcome && f.trueLabel.empty()) SkipToElseOrEndIf(e, run);
      return;
    }
  }
  std::string trueLabel, falseLabel;
  bool outcome = CompareTwoValues(e, params, trueLabel, falseLabel, true);
  const std::string* jump = nullptr;
  if (outcome && !trueLabel.empty()) jump = &trueLabel;
  else if (!outcome && !falseLabel.empty()) jump = &falseLabel;
  if (jump) {
    // A failed LabelSearch leaves the pointer at the end of the list. It is put back before the
    // call, or the subroutine would return there.
    long ifNext = run.ptr;
    if (LabelSearch(e, run, *jump, true)) return;
    run.ptr = ifNext;
    CallSubroutine(e, run, *jump);
    return;
  }
  if (!outcome && trueLabel.empty()) SkipToElseOrEndIf(e, run);
}

// Running onto an Else means the true branch has finished, so everything up to the matching EndIf
// is skipped. Nested Else lines need no attention, since only an EndIf changes what is open.
void DoElse(Engine& e, Run& run) {
  int depth = 0;
  for (long i = run.ptr; i < Size(run); ++i) {
    const std::string& l = run.lines[static_cast<size_t>(i)];
    if (IsBlockCommentStart(l)) {
      i = BlockEnd(run, i + 1);
      continue;
    }
    std::string_view t = LineT(l);
    if (StartsWithNoCase(t, "IF") && AfterFirstGt(t).find(',') == std::string::npos) {
      ++depth;
    } else if (IsEndIfLine(l)) {
      if (depth == 0) {
        run.ptr = i + 1;
        return;
      }
      --depth;
    }
  }
  run.ptr = Size(run);
  e.PerformError("Missing IF/ENDIF");
}

void CallSubroutine(Engine& e, Run& run, const std::string& params) { DoGosub(e, run, params); }

// Takes a name and optional arguments, records where to return, opens a variable scope and moves
// to the line after the header. The arguments become numbered variables: "Calc,5,x" sets
// Calc_var_1 and Calc_var_2.
void DoGosub(Engine& e, Run& run, const std::string& params) {
  size_t comma = params.find(',');
  std::string name = e.GetVariable(comma == std::string::npos ? params : params.substr(0, comma));
  std::vector<std::string> args;
  if (comma != std::string::npos) args = SplitPositional(std::string_view(params).substr(comma + 1), SIZE_MAX);
  long header = FindSubHeader(e, run, name);
  if (header < 0) {
    run.ptr = Size(run);
    e.PerformError("Subroutine/Label " + params + " Not Found!");
    return;
  }
  // Tested before anything is pushed, so a refused call leaves frames, scopes and pointer as they
  // were.
  if (run.subs.size() >= kMaxCallDepth) {
    e.PerformError("Subroutine calls nested too deep (at most " + std::to_string(kMaxCallDepth) + "): " + name);
    return;
  }
  // The kept line is the one after the call, because the pointer has already moved on.
  run.subs.push_back(SubFrame{name, static_cast<int32_t>(run.ptr), std::string()});
  run.ptr = header + 1;
  // Each frame has exactly one scope, and DoEndSub pops the two together.
  e.vars().PushScope();
  for (size_t k = 0; k < args.size(); ++k) {
    std::string v = e.GetVariable(args[k]);
    e.PutVariable(name + "_var_" + std::to_string(k + 1), v);
  }
}

// Outside a subroutine nothing is a return. Inside one, ENDDIA or ENDIF anywhere in the line rules
// it out, in any letter case.
bool IsSubroutineReturn(const Run& run, const std::string& line) {
  if (run.subs.empty()) return false;
  std::string u = UpperAscii(line);
  return u.find("ENDDIA") == std::string::npos && u.find("ENDIF") == std::string::npos;
}

void DoEndSub(Engine& e, Run& run, const std::string& params) {
  std::string name = e.GetVariable(params);
  // Only the innermost subroutine can end. Any other name is ignored and the run goes on with the
  // next line.
  if (run.subs.empty() || name != run.subs.back().SubName) return;
  SubFrame frame = run.subs.back();
  // When a code run was started at a subroutine, the end of its outermost call ends the run
  // instead of returning.
  if (run.kind == RunKind::Code && !run.startSub.empty() && params == run.startSub && run.subs.size() == 1)
    run.ptr = Size(run);
  else
    run.ptr = frame.LineNum;
  if (!frame.skiplabel.empty() && run.ptr < Size(run)) {
    // Searches forward from the return line only; if the label does not follow it, the normal
    // return line is used.
    long at = ScanLabelFrom(e, run, run.ptr, frame.skiplabel);
    run.ptr = at >= 0 ? at + 1 : frame.LineNum;
  }
  run.subs.pop_back();
  e.vars().PopScope();
}

// Meeting a header in the normal flow skips the body, which is entered only by DoGosub, as that
// lands on the line after the header.
void DoSrt(Engine& e, Run& run, const std::string& params) {
  std::string name = e.GetVariable(params);
  for (long i = run.ptr; i < Size(run); ++i) {
    const std::string& l = run.lines[static_cast<size_t>(i)];
    if (IsBlockCommentStart(l)) {
      i = BlockEnd(run, i + 1);
      continue;
    }
    if (IsSubEndLine(l) && NamesMatch(e, LineName(l, 4), name, false)) {
      run.ptr = i + 1;
      return;
    }
  }
  run.ptr = Size(run);
  e.PerformError("ENDSUB For Subroutine " + params + " Not Found!");
}

void DoSkipLabel(Engine& e, Run& run, const std::string& params) {
  if (run.subs.empty()) return;
  // Only noted on the innermost frame; DoEndSub acts on it when that subroutine returns.
  run.subs.back().skiplabel = e.GetVariable(params);
}

void DoVbsBlock(Engine&, Run& run) {
  // VBScript is not available on this platform: the block's lines are skipped.
  for (long i = run.ptr; i < Size(run); ++i) {
    const std::string& l = run.lines[static_cast<size_t>(i)];
    if (IsBlockCommentStart(l)) {
      i = BlockEnd(run, i + 1);
      continue;
    }
    if (EqualsNoCase(LineT(l), "VBEND")) {
      run.ptr = i + 1;
      return;
    }
  }
  // A block that is never closed takes the rest of the script with it, without an error.
  run.ptr = Size(run);
}

void DoDialogBlock(Engine& e, Run& run, const std::string& params) {
  // The dialogs family reads the block when it is built in.
  if (HandlerFn reader = Handlers().Find(kDialogBlockReader)) {
    reader(e, params);
    return;
  }
  // Until dialogs exist the block is consumed and skipped.
  std::string name = e.GetVariable(params);
  for (long i = run.ptr; i < Size(run); ++i) {
    const std::string& l = run.lines[static_cast<size_t>(i)];
    if (IsBlockCommentStart(l)) {
      i = BlockEnd(run, i + 1);
      continue;
    }
    std::string_view t = LineT(l);
    if (StartsWithNoCase(t, "ENDDIA")) {
      size_t gt = t.find('>');
      // The name must match exactly: letter case counts, and IGNORESPACES is not consulted.
      if (gt != std::string_view::npos && t.substr(gt + 1) == name) {
        run.ptr = i + 1;
        return;
      }
    }
  }
  run.ptr = Size(run);
}

namespace {

// The data lines of block `name`: index of the first line after its header, -1 when none.
long DataBlockStart(const Run& run, const std::string& name) {
  std::string header = name + ":";
  for (long i = 0; i < Size(run); ++i)
    if (run.lines[static_cast<size_t>(i)] == header) return i + 1;
  return -1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void DoExport(Engine& e, Run& run, const std::string& params) {
  size_t comma = params.find(',');
  std::string name = e.GetVariable(params.substr(0, comma));
  std::string file = e.GetVariable(params.substr(comma + 1));
  long start = DataBlockStart(run, name);
  if (start < 0) return;
  std::string hex;
  for (long i = start; i < Size(run); ++i) {
    const std::string& l = run.lines[static_cast<size_t>(i)];
    if (l.empty() || l.find("*/") != std::string::npos) break;
    hex += l;
  }
  std::string bytes;
  // Decoding keeps what came before the first pair that is not hexadecimal: "4869zz" writes "Hi".
  // A single digit left at the end is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) break;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  // Nothing decoded means the file is not opened, so an existing one is not emptied.
  if (bytes.empty()) return;
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) {
    e.PerformError("Unable to write file " + file);
    return;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Copies a data block into a variable. The number of parts after the block name decides their
// meaning: two add a terminator, three add line ends before it, and four put the resolution flag
// between those.
void DoLabelToVar(Engine& e, Run& run, const std::string& params) {
  size_t comma = params.find(',');
  std::string name = e.GetVariable(params.substr(0, comma));
  std::string rest = params.substr(comma + 1);
  std::vector<std::string> parts = SplitPositional(rest, SIZE_MAX);
  std::string var = parts[0];
  std::string lineEnds = "1", resolution = "0", terminator = "*/";
  if (parts.size() == 2) {
    terminator = e.GetVariable(parts[1]);
    resolution = "1";
  } else if (parts.size() == 3) {
    lineEnds = e.GetVariable(parts[1]);
    terminator = e.GetVariable(parts[2]);
    resolution = "1";
  } else if (parts.size() >= 4) {
    auto four = SplitPositional(rest, 4);
    lineEnds = e.GetVariable(four[1]);
    resolution = e.GetVariable(four[2]);
    terminator = e.GetVariable(four[3]);
  }
  // Anything other than "0" turns line ends on.
  if (lineEnds != "0") lineEnds = "1";
  // An empty terminator would be found in the very first line and leave the text empty.
  if (terminator.empty()) terminator = "*/";
  long start = DataBlockStart(run, name);
  if (start < 0) return;
  std::string text;
  for (long i = start; i < Size(run); ++i) {
    const std::string& l = run.lines[static_cast<size_t>(i)];
    // The line that holds the terminator is left out whole, along with any text before it.
    if (l.find(terminator) != std::string::npos) break;
    text += l;
    if (lineEnds == "1") text += "\r\n";
  }
  // An empty block leaves the variable as it was.
  if (text.empty()) return;
  e.PutVariable(var, resolution == "0" ? e.GetVariable(text) : text);
}

}  // namespace tw
