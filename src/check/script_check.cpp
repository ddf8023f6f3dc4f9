// The script checker: expands Include lines as the run would, then reads every line with the
// engine's own recognition and line classes, and reports what the run would meet.
#include "check/script_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "check/command_names.h"
#include "interp/command_table.h"
#include "interp/expression/expression.h"
#include "interp/handler_registry.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/recognition.h"
#include "interp/script_file.h"
#include "interp/script_limits.h"
#include "interp/script_lines.h"
#include "interp/text.h"

namespace tw::check {

// Checks a script without running it, in three passes over one flat list of lines. Expand loads
// the file and splices included files in place, Index marks comments and data blocks and collects
// the names that jumps, loops and blocks refer to, and Walk tests the lines one by one against
// those tables. The passes must run in this order, since Walk can accept a name defined further
// down only when the index is complete. Their findings gather in one list, which is sorted by
// position in the expanded script at the end.
bool CheckResult::HasErrors() const {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Error; });
}

std::string FormatFinding(const Finding& f) {
  return f.file + ":" + std::to_string(f.line) + (f.severity == Severity::Error ? ": error: " : ": warning: ") +
         f.message;
}

namespace {

// One line of the expanded script. file is an index into m_files and number counts from 1 within
// that file, so a finding names the included file and not the place where its lines were spliced
// in.
struct SourceLine {
  std::string text;
  size_t file = 0;
  long number = 0;
};

// The loop name of a While or Until condition: the text left of the last operator form found, or
// the whole text (the rule the run's loop conditions follow).
std::string LoopName(const std::string& params) {
  size_t close = params.find('}');
  // The first } must also be the last character, so {a}={b} is not taken as one expression and
  // goes on to the operator forms, which give {a}.
  if (!params.empty() && params[0] == '{' && close == params.size() - 1) return params;
  std::string name = params;
  // The loop has no break, so a later form that occurs overrides an earlier one. For x<>5 the form
  // > gives "x<", then < gives "x" and <> gives "x" again.
  static const char* const kForms[] = {",", "=", ">", "<", "<>", ">=", "<="};
  for (const char* form : kForms) {
    size_t at = params.find(form);
    if (at != std::string::npos) name = params.substr(0, at);
  }
  return name;
}

// Only the first comma splits: "yes,no,rest" gives t "yes" and f "no,rest". Without a comma f is
// empty.
void SplitLabels(const std::string& labels, std::string& t, std::string& f) {
  size_t c = labels.find(',');
  t = c == std::string::npos ? labels : labels.substr(0, c);
  f = c == std::string::npos ? std::string() : labels.substr(c + 1);
}

// A percent sign means that the name may depend on variables at run time, so callers leave such a
// name alone instead of reporting it as missing.
bool LateBound(std::string_view name) { return name.find('%') != std::string_view::npos; }

// The name the script writes before ">" (or before the first blank of a line without ">").
std::string WordOf(std::string_view t) {
  // Blanks before the > stay in the result, so "Goto >x" gives "Goto " and a report can quote the
  // word as written. CheckKeyword trims a copy of its own for comparing.
  size_t gt = t.find('>');
  if (gt != std::string_view::npos) return std::string(t.substr(0, gt));
  size_t end = 0;
  while (end < t.size() && !IsBlank(t[end])) ++end;
  return std::string(t.substr(0, end));
}

// Holds the state of one check. m_comment, m_data and m_codes run parallel to m_lines, so the line
// list must not change once Index has begun. Nothing is cleared between runs, so an instance
// serves a single Run.
class Checker {
 public:
  explicit Checker(const std::string& path) : m_scriptDir(DirOf(path)) {}

  CheckResult Run(const std::string& path) {
    CheckResult result;
    std::vector<std::string> lines;
    ScriptFileLoad load = LoadScriptFile(path, lines);
    if (!load.ok()) {
      result.readable = false;
      result.readError = load.Message(path);
      return result;
    }
    // Device and inode of each file being expanded, outermost first. Comparing these instead of
    // paths finds a cycle through a symbolic link or another spelling too. The main script goes in
    // first, so that a file including it counts as a cycle.
    std::vector<std::pair<uint64_t, uint64_t>> chain;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) chain.emplace_back(st.st_dev, st.st_ino);
    Expand(path, lines, chain);
    Index();
    Walk();
    // Findings do not arise in line order: Index reports before Walk, and unclosed blocks are
    // reported after Walk's loop. The stable sort keeps several findings on one line in the order
    // they were made.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const Item& a, const Item& b) { return a.order < b.order; });
    for (Item& item : m_items) result.findings.push_back(std::move(item.finding));
    return result;
  }

 private:
  struct Item {
    // A position in the expanded list. The line number would not do for sorting, as it starts
    // again at 1 in each included file.
    size_t order;
    Finding finding;
  };

  static std::string DirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // A slash at position 0 means a file in the root folder, where cutting before the slash would
    // leave an empty name.
    return slash == 0 ? "/" : path.substr(0, slash);
  }

  long Size() const { return static_cast<long>(m_lines.size()); }
  const std::string& Text(long i) const { return m_lines[static_cast<size_t>(i)].text; }

  void ReportAt(size_t order, size_t file, long number, Severity s, std::string message) {
    m_items.push_back({order, Finding{m_files[file], number, s, std::move(message)}});
  }
  void Report(long i, Severity s, std::string message) {
    const SourceLine& l = m_lines[static_cast<size_t>(i)];
    ReportAt(static_cast<size_t>(i), l.file, l.number, s, std::move(message));
  }

  // Puts the file's lines into the list, each Include line replaced by the lines of the file it
  // names, as the run does when it reaches the line. Lines inside block comments never run, so
  // their Include lines stay as they are.
  void Expand(const std::string& path, const std::vector<std::string>& lines,
              std::vector<std::pair<uint64_t, uint64_t>>& chain) {
    const size_t file = m_files.size();
    m_files.push_back(path);
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      const long number = static_cast<long>(i) + 1;
      if (IsBlockCommentStart(l)) {
        m_lines.push_back({l, file, number});
        // Moves the outer index along, so Include lines in the comment are copied unread. A
        // comment with no end in this file is not reported here, because Index searches again over
        // the whole expanded list, where a later file's lines may close it.
        for (++i; i < lines.size(); ++i) {
          m_lines.push_back({lines[i], file, static_cast<long>(i) + 1});
          if (IsBlockCommentEnd(lines[i])) break;
        }
        continue;
      }
      std::string_view t = LineT(l);
      if (!StartsWithNoCase(t, "INC")) {
        m_lines.push_back({l, file, number});
        continue;
      }
      const size_t order = m_lines.size();
      // The Include line goes in first and is taken out only once its file has loaded. Each early
      // continue below therefore leaves the line in the list, and its finding has a position to
      // sort by.
      m_lines.push_back({l, file, number});
      size_t gt = t.find('>');
      std::string target = gt == std::string_view::npos ? std::string() : std::string(t.substr(gt + 1));
      // This one variable can be filled in before the run. It stands for the main script's folder
      // in included files as well, because m_scriptDir never changes during the expansion.
      ReplaceAll(target, "%SCRIPT_DIR%", m_scriptDir);
      if (target.empty()) continue;
      if (LateBound(target)) {
        // The file left out may define labels or subroutines, so MissingSeverity lowers missing
        // names in the whole script to warnings.
        m_unfollowedInclude = true;
        continue;
      }
      struct stat st {};
      // stat follows symbolic links, so a link to a regular file passes, while a folder or a
      // device is treated like a missing file.
      if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_unfollowedInclude = true;
        ReportAt(order, file, number, Severity::Warning,
                 "Include file " + target + " does not exist (relative names are read from the working folder): the line does nothing");
        continue;
      }
      std::pair<uint64_t, uint64_t> id(st.st_dev, st.st_ino);
      // Only the files open above this line are searched, since an id leaves the chain when its
      // file is done. Including one file twice in a row is therefore no cycle.
      if (std::find(chain.begin(), chain.end(), id) != chain.end()) {
        ReportAt(order, file, number, Severity::Error, "Include cycle: " + target + " is already being included");
        continue;
      }
      // With the main script in the chain, its size is one more than the number of Includes
      // already open. For a limit of 3, sizes 1 to 3 pass and 4 is refused, which allows exactly
      // three levels.
      if (static_cast<int>(chain.size()) > kMaxIncludeNesting) {
        ReportAt(order, file, number, Severity::Error,
                 "Includes nested too deep (at most " + std::to_string(kMaxIncludeNesting) + "): " + target);
        continue;
      }
      std::vector<std::string> inserted;
      ScriptFileLoad load = LoadScriptFile(target, inserted);
      if (!load.ok()) {
        m_unfollowedInclude = true;
        ReportAt(order, file, number, Severity::Error, load.Message(target));
        continue;
      }
      // Nothing has been added since the Include line, so it is still the last entry, and the
      // first inserted line takes over its position.
      m_lines.pop_back();  // the run replaces the Include line by the file's lines
      chain.push_back(id);
      Expand(target, inserted, chain);
      chain.pop_back();
    }
  }

  // Labels, subroutine headers and ends, repeat lines and data block headers, as the engine's
  // scans see them (block comments skipped); block comments that never end.
  void Index() {
    m_comment.assign(m_lines.size(), 0);
    m_data.assign(m_lines.size(), 0);
    // Codes stay empty for lines inside block comments, which the scan below jumps over, so a LET,
    // L2V or EXP in there has no effect.
    m_codes.assign(m_lines.size(), std::string());
    for (long i = 0; i < Size(); ++i) {
      const std::string& l = Text(i);
      // The key keeps its colon, and emplace keeps the first of several equal headers. The size
      // test rules out a line that is a lone colon.
      if (l.size() > 1 && l.back() == ':') m_dataHeaders.emplace(l, i);
      if (IsBlockCommentStart(l)) {
        long j = i + 1;
        while (j < Size() && !IsBlockCommentEnd(Text(j))) ++j;
        if (j >= Size()) Report(i, Severity::Error, "block comment /* is never closed by */: the rest of the script never runs");
        // Without an end line j equals Size(), hence the second bound here and in the next loop.
        for (long k = i; k <= j && k < Size(); ++k) m_comment[static_cast<size_t>(k)] = 1;
        // Data headers count even inside a comment, unlike labels and subroutines, so a data block
        // may stand in one. The comment's start line was already tested above.
        for (long k = i + 1; k <= j && k < Size(); ++k)
          if (Text(k).size() > 1 && Text(k).back() == ':') m_dataHeaders.emplace(Text(k), k);
        i = j;
        continue;
      }
      m_codes[static_cast<size_t>(i)] = Recognise(l);
      if (IsLabelLine(l)) {
        // The numbers given to LineName match the lengths of the keywords with their >: 6 for
        // Label>, 4 for SRT> and END>, 7 for Repeat>.
        std::string n = LineName(l, 6);
        // The trimmed copy has to be made first, because the next line moves n away.
        m_labelsTrimmed.insert(std::string(TrimBlanks(n)));
        m_labels.insert(std::move(n));
      } else if (IsSubHeaderLine(l)) {
        std::string n = LineName(l, 4);
        m_subs.emplace(n, i);
        m_subsTrimmed.insert(std::string(TrimBlanks(n)));
      }
      // Every end position is kept, because Walk accepts a subroutine if one of them lies below
      // its header. m_subs and m_repeats keep just the first position, which is enough to tell
      // whether one lies above a given line.
      if (IsSubEndLine(l)) m_subEnds[LineName(l, 4)].push_back(i);
      if (IsRepeatLine(l)) m_repeats.emplace(LineName(l, 7), i);
      if (m_codes[static_cast<size_t>(i)] == "LET") {
        const std::string params = ParamText(l);
        const size_t eq = params.find('=');
        std::string name = eq == std::string::npos ? std::string() : std::string(TrimBlanks(params.substr(0, eq)));
        // Upper-case keys make the later lookup ignore case, and the first assignment is the one a
        // warning points to. A name with a percent sign is left out, as the variable it sets is
        // not known here.
        if (!name.empty() && name.find('%') == std::string::npos) m_letNames.emplace(UpperAscii(name), i);
      }
    }
    // Data blocks read by LabelToVar and Export are text, not lines to run.
    for (long i = 0; i < Size(); ++i) {
      // Needs the finished m_dataHeaders, since a block may stand below the line that reads it.
      // That is why this is a second loop.
      const std::string& code = m_codes[static_cast<size_t>(i)];
      if (code != "L2V" && code != "EXP") continue;
      std::string params = ParamText(Text(i));
      size_t comma = params.find(',');
      if (comma == std::string::npos) continue;
      std::string name = params.substr(0, comma);
      auto it = m_dataHeaders.find(name + ":");
      if (LateBound(name) || it == m_dataHeaders.end()) continue;
      std::string terminator = code == "L2V" ? Terminator(params.substr(comma + 1)) : "*/";
      // Marks the header, the body and the closing line, or everything to the end of the script
      // when nothing closes the block. The test k > it->second keeps a header that holds the
      // terminator from ending its own block.
      for (long k = it->second; k < Size(); ++k) {
        m_data[static_cast<size_t>(k)] = 1;
        if (k > it->second && (Text(k).find(terminator) != std::string::npos || (code == "EXP" && Text(k).empty())))
          break;
      }
    }
  }

  // The terminator of a LabelToVar line from the text after its block name ("*/" unless given).
  static std::string Terminator(const std::string& rest) {
    // The number of pieces decides which one is the terminator: the second of two, the third of
    // three, and the fourth of a new split limited to 4 when there are more. A single piece names
    // none.
    std::vector<std::string> parts = SplitPositional(rest, SIZE_MAX);
    std::string t;
    if (parts.size() == 2) t = parts[1];
    else if (parts.size() == 3) t = parts[2];
    else if (parts.size() >= 4) t = SplitPositional(rest, 4)[3];
    // A terminator built from a variable is unknown before the run, so the default stands in for
    // it as it does for an empty one.
    if (t.empty() || LateBound(t)) t = "*/";
    return t;
  }

  bool HasLabel(const std::string& n) const {
    // A name passes if it matches exactly or once blanks are trimmed. Case counts here, unlike in
    // m_letNames.
    return m_labels.count(n) || m_labelsTrimmed.count(std::string(TrimBlanks(n)));
  }
  bool HasSub(const std::string& n) const {
    return m_subs.count(n) || m_subsTrimmed.count(std::string(TrimBlanks(n)));
  }
  // A missing name is an error unless an Include could not be followed (it may hold the name).
  Severity MissingSeverity() const { return m_unfollowedInclude ? Severity::Warning : Severity::Error; }

  void CheckLabel(long i, const std::string& what, const std::string& name) {
    // Empty and late-bound names pass in silence, as there is nothing definite to look for.
    // CheckSub and CheckJumpLabel keep the same rule.
    if (name.empty() || LateBound(name) || HasLabel(name)) return;
    Report(i, MissingSeverity(), what + ": no Label>" + name + " in the script");
  }
  void CheckSub(long i, const std::string& what, const std::string& name) {
    if (name.empty() || LateBound(name) || HasSub(name)) return;
    Report(i, MissingSeverity(), what + ": no subroutine SRT>" + name + " in the script");
  }
  // The labels of conditions: a label, else a subroutine of that name.
  void CheckJumpLabel(long i, const std::string& name) {
    if (name.empty() || LateBound(name) || HasLabel(name) || HasSub(name)) return;
    Report(i, MissingSeverity(), "no Label>" + name + " or subroutine SRT>" + name + " in the script");
  }

  void CheckExpression(long i, std::string inner) {
    if (inner == "true" || inner == "false") return;
    bool withVariables = false;
    // Puts 1 in place of each %name% so that the text compiles without values: %a%+%b%*2 becomes
    // 1+%b%*2 and then 1+1*2. A percent sign without a partner ends the loop and stays in the
    // text.
    for (size_t p = inner.find('%'); p != std::string::npos; p = inner.find('%', p)) {
      size_t q = inner.find('%', p + 1);
      if (q == std::string::npos) break;
      inner.replace(p, q - p + 1, "1");
      withVariables = true;
      p += 1;
    }
    bool ok = false;
    try {
      // A null result and an exception both count as not compiling. The exception is caught here
      // because it would otherwise end the whole check and lose the findings made so far.
      ok = expr::CompileExpression(inner, static_cast<int>(m_lines[static_cast<size_t>(i)].number), true) != nullptr;
    } catch (const std::exception&) {
      ok = false;
    }
    if (ok) return;
    if (inner.size() > 60) inner = inner.substr(0, 57) + "...";
    // A variable may hold an operator or a longer piece of the expression, so a failure with 1 in
    // its place is no proof and gives only a warning.
    if (withVariables)
      Report(i, Severity::Warning, "the expression {" + inner + "} (variables read as 1) does not compile");
    else
      Report(i, Severity::Error, "the expression {" + inner + "} does not compile");
  }

  // Every braced whole parameter (from a "{" that starts the text or follows a comma to a "}"
  // that ends it or precedes a comma) is an expression.
  void CheckBracedParams(long i, const std::string& params) {
    if (params.find('{') == std::string::npos) return;
    // The closing brace is the first one followed by a comma or the end, so {a{b}c} is one
    // expression. In {a},b,{c} both a and c are checked, while x{a} and {a}b are passed over.
    for (size_t p = 0; p < params.size(); ++p) {
      if (params[p] != '{' || (p > 0 && params[p - 1] != ',')) continue;
      for (size_t q = p + 1; q < params.size(); ++q) {
        if (params[q] == '}' && (q + 1 == params.size() || params[q + 1] == ',')) {
          CheckExpression(i, params.substr(p + 1, q - p - 1));
          p = q;
          break;
        }
      }
    }
  }

  void CheckKeyword(long i, const std::string& code, std::string_view t) {
    std::span<const char* const> keywords = KeywordsOf(code);
    // An unlisted code cannot be judged, and leaving here also guarantees that keywords[0] exists
    // for the messages below.
    if (keywords.empty()) return;
    std::string word = WordOf(t);
    std::string trimmed(TrimRightBlanks(word));
    for (const char* k : keywords)
      if (EqualsNoCase(trimmed, k)) return;
    // Reached when the word is not a keyword of the recognised code. If it is the full keyword of
    // another command, the message names both that command and the one that really runs.
    std::string_view other = CodeOfKeyword(trimmed);
    if (!other.empty() && other != code)
      Report(i, Severity::Warning, "'" + word + "' runs as " + keywords[0] + ", not as " + trimmed +
                                       " (no blank may stand before '>')");
    else
      Report(i, Severity::Warning, "'" + word + "' is no command name: it runs as " + keywords[0] +
                                       " (recognised by its first letters)");
  }

  void NotOnLinux(long i, const std::string& what) {
    Report(i, Severity::Error, what + " is not available on Linux");
  }

  void Walk() {
    // Positions of the While and If lines still open. The two stacks are independent, so each kind
    // is paired with its own end lines and an overlap of the two kinds is not reported.
    std::vector<long> ifs, whiles;
    std::unordered_set<std::string> untilNames;
    const bool dialogsBuilt = Handlers().Find(kDialogBlockReader) != nullptr;
    for (long i = 0; i < Size(); ++i) {
      const size_t ix = static_cast<size_t>(i);
      if (m_comment[ix] || m_data[ix]) continue;
      const std::string& l = Text(i);
      std::string_view t = LineT(l);
      // A "/* ... */" on one line is a comment too: its code is no command, and it does nothing.
      if (t.empty() || t.substr(0, 2) == "//" || t.substr(0, 2) == "/*" || StartsWithNoCase(t, "INC")) continue;
      const std::string& code = m_codes[ix];
      const std::string params = ParamText(l);
      const std::string word = WordOf(t);
      CheckKeyword(i, code, t);

      if (IsEndWhileLine(l)) {
        if (whiles.empty()) Report(i, Severity::Error, "EndWhile without a While above it");
        else whiles.pop_back();
        continue;
      }
      if (IsEndIfLine(l)) {
        if (ifs.empty()) Report(i, Severity::Error, "EndIf without an If above it");
        else ifs.pop_back();
        continue;
      }
      if (code == "ELS" && IsElseLine(l)) {
        if (ifs.empty()) Report(i, Severity::Error, "Else without an If above it");
        continue;
      }
      // Index has already taken both names, and a Repeat without its Until is found after this
      // loop.
      if (code == "LAB" || code == "REP") continue;
      if (code == "IF>") {
        // Only an If without a true label opens a block. One with a label jumps, and pushing it
        // would demand an EndIf.
        if (IfLine(i, params)) ifs.push_back(i);
        continue;
      }
      if (code == "IFW" || code == "IFE" || code == "IFD" || code == "IFC") {
        if (IfTestLine(i, code, params)) ifs.push_back(i);
        continue;
      }
      if (code == "WHI") {
        whiles.push_back(i);
        CheckLoopCondition(i, params);
        continue;
      }
      if (code == "UNT") {
        std::string name = LoopName(params);
        untilNames.insert(name);
        // m_repeats holds the first Repeat of a name, so a position beyond i means that none
        // stands above this line.
        auto it = m_repeats.find(name);
        if (!LateBound(name) && (it == m_repeats.end() || it->second > i))
          Report(i, Severity::Error, "Until>" + params + ": no Repeat>" + name + " above it");
        CheckLoopCondition(i, params);
        continue;
      }
      if (code == "GOT") {
        CheckLabel(i, "Goto>" + params, params);
        continue;
      }
      if (code == "GOS") {
        size_t comma = params.find(',');
        // The subroutine's name ends at the first comma; what follows it is not looked at.
        CheckSub(i, "GoSub>" + params, comma == std::string::npos ? params : params.substr(0, comma));
        continue;
      }
      if (code == "SKI") {
        CheckLabel(i, "SkipLabel>" + params, params);
        continue;
      }
      if (code == "ONE") {
        // Three commas make four parameters. The test also guards the index 3 used in the other
        // branch.
        if (CountCommas(params) < 3) Report(i, Severity::Error, "OnEvent needs 4 parameters: Missing parameters in function call.");
        else CheckSub(i, "OnEvent handler", SplitPositional(params, 4)[3]);
        continue;
      }
      if (code == "SRT") {
        std::string name = LineName(l, 4);
        auto it = m_subEnds.find(name);
        bool closed = it != m_subEnds.end() &&
                      std::any_of(it->second.begin(), it->second.end(), [i](long e) { return e > i; });
        if (!LateBound(name) && !closed) Report(i, Severity::Error, "SRT>" + name + " has no END>" + name + " below it");
        continue;
      }
      if (code == "END") {
        if (StartsWithNoCase(t, "END>")) {
          std::string name = LineName(l, 4);
          auto it = m_subs.find(name);
          if (!LateBound(name) && (it == m_subs.end() || it->second > i))
            Report(i, Severity::Error, "END>" + name + " closes no subroutine (no SRT>" + name + " above it)");
        }
        continue;
      }
      if (code == "DIA") {
        if (!dialogsBuilt) Report(i, Severity::Warning, "dialogs are not built in this engine: the block is skipped");
        // The dialog's own lines are jumped over so that they are not judged as commands. The end
        // line must repeat the Dialog line's text exactly, case included.
        long j = i + 1;
        for (; j < Size(); ++j) {
          std::string_view u = LineT(Text(j));
          size_t gt = u.find('>');
          if (StartsWithNoCase(u, "ENDDIA") && gt != std::string_view::npos && u.substr(gt + 1) == params) break;
        }
        if (j >= Size()) Report(i, Severity::Error, "Dialog>" + params + " has no EndDialog>" + params + " below it");
        // If the end is missing, i is now Size() and the walk stops, so no line below is checked.
        i = j;
        continue;
      }
      if (code == "VBS") {
        Report(i, Severity::Warning, "VBScript is not available on Linux: the block is skipped");
        // A VBEND inside a block comment does not end the block, so the search goes on past it.
        long j = i + 1;
        while (j < Size() && !(EqualsNoCase(LineT(Text(j)), "VBEND") && !m_comment[static_cast<size_t>(j)])) ++j;
        if (j >= Size()) Report(i, Severity::Error, "VBSTART has no VBEND below it: the rest of the script never runs");
        i = j;
        continue;
      }
      if (code == "VBR" || code == "VBE") {
        NotOnLinux(i, "VBScript");
        continue;
      }
      if (code == "EXP" || code == "L2V") {
        DataBlockLine(i, code, params);
        continue;
      }
      if (code == "EXI") continue;
      // Lines the dispatcher hands to a family's handler by name: built when it is registered.
      const char* direct = code == "GTR" ? kTextCaptureReset : code == "RDA" ? kResetDialogAction
                           : code == "ADH" ? kAddDialogHandler : code == "ATH" ? kAddTrayHandler : nullptr;
      // direct is set for exactly the four codes handled here and in the next branch, so Find is
      // not called with null.
      if (code == "GTR" || code == "RDA") {
        if (!Handlers().Find(direct))
          Report(i, Severity::Warning, "'" + word + "' is not built in this engine: the line does nothing");
        continue;
      }
      if (code == "ADH" || code == "ATH") {
        // Counts commas, one less than the parameters: ADH takes four parameters and ATH three.
        size_t needed = code == "ADH" ? 3 : 2;
        if (CountCommas(params) < needed) Report(i, Severity::Error, word + ": Missing parameters in function call.");
        else if (!Handlers().Find(direct))
          Report(i, Severity::Warning, "'" + word + "' is not built in this engine: the line does nothing");
        continue;
      }
      TableCommand(i, code, word, params);
    }
    for (long i : whiles) Report(i, Severity::Error, "While without an EndWhile below it");
    for (long i : ifs) Report(i, Severity::Error, "If without an EndIf below it");
    // One Until of the same name anywhere in the walked lines is enough here, because an Until
    // above its Repeat has already been reported in its own branch.
    for (const auto& [name, at] : m_repeats)
      if (!untilNames.count(name) && !m_comment[static_cast<size_t>(at)])
        Report(at, Severity::Error, "Repeat>" + name + " has no Until>" + name + " below it");
  }

  void TableCommand(long i, const std::string& code, const std::string& word, const std::string& params) {
    // The first test that fails ends the check, so a command that does nothing anyway is not
    // blamed for its parameters as well.
    const CommandDef* def = FindCommand(code);
    if (!def) {
      Report(i, Severity::Warning, "'" + word + "' is no command: the line does nothing");
      return;
    }
    // The DDE commands exist only to say that DDE does not.
    if (code == "DRQ" || code == "DPK") {
      NotOnLinux(i, "DDE");
      return;
    }
    // The first half catches an empty handler name in the table before it is looked up.
    if (!*def->handler || Handlers().Find(def->handler) == nullptr) {
      Report(i, Severity::Warning, "'" + word + "' is not built in this engine: the line does nothing");
      return;
    }
    // A minimum of 3 needs two commas. The cast keeps the comparison signed: a minimum of 0 gives
    // -1, which no count falls below, whereas unsigned it would become a huge number.
    if (static_cast<long>(CountCommas(params)) < def->minimum - 1) {
      Report(i, Severity::Error, "'" + word + "' has too few parameters: Missing parameters in function call (minimum of " +
                                     std::to_string(def->minimum) + " expected)");
      return;
    }
    CheckValueWords(i, code, word, params);
    if (code == "LET") {
      size_t eq = params.find('=');
      if (eq != std::string::npos) {
        std::string name(TrimBlanks(std::string_view(params).substr(0, eq)));
        std::string value = params.substr(eq + 1);
        if (EqualsNoCase(name, "ONERROR")) CheckSub(i, "ONERROR handler", value);
        // The first } has to be the last character, so {a}+{b} is not compiled as one expression.
        // The value is not trimmed, so one with a blank before its { is passed over too.
        if (value.size() >= 2 && value.front() == '{' && value.back() == '}' && value.find('}') == value.size() - 1)
          CheckExpression(i, value.substr(1, value.size() - 2));
      }
      return;
    }
    CheckBracedParams(i, params);
  }

  // A plain word in a parameter is looked up as a variable first: a word the command takes as a
  // value (a date part, a text to type) that is also the name of a variable the script
  // sets is silently that variable's value. Date parts and waits that can never be valid do
  // nothing at run time.
  void CheckValueWords(long i, const std::string& code, const std::string& word, const std::string& params) {
    // A keyword that runs as another command is warned about already.
    std::span<const char* const> keywords = KeywordsOf(code);
    if (std::none_of(keywords.begin(), keywords.end(), [&](const char* k) { return EqualsNoCase(word, k); })) return;
    struct ValueWord {
      const char* code;
      int field;         // 0-based; -1: the whole parameter text
      const char* what;  // what the command takes the word as
      const char* parts; // valid first letters of a date part, or null
    };
    // The loop returns after the first row whose code fits, so a second row for the same code
    // would never be reached.
    static const ValueWord kWords[] = {
        {"DTA", 1, "the date part", "DWMY"}, {"DTD", 2, "the date part", "DWMY"},
        {"DTP", 1, "the date part", "DMY"},  {"SEN", -1, "the text to type", nullptr},
    };
    for (const ValueWord& w : kWords) {
      if (code != w.code) continue;
      std::string text;
      if (w.field < 0) {
        text = params;
      } else {
        // The limit is two more than the index, so the wanted field is not the last piece allowed:
        // field 1 is split with a limit of 3.
        std::vector<std::string> f = SplitPositional(params, static_cast<size_t>(w.field) + 2);
        if (f.size() <= static_cast<size_t>(w.field)) return;
        text = f[static_cast<size_t>(w.field)];
      }
      const std::string value(TrimBlanks(text));
      // A percent sign or a brace shows that the value is computed, so the plain word rule does
      // not apply.
      if (value.empty() || value.find_first_of("%{}") != std::string::npos) return;
      // This lookup comes before the date letter test, since a word that names a variable is not
      // read as a date part at all.
      auto set = m_letNames.find(UpperAscii(value));
      if (set != m_letNames.end()) {
        Report(i, Severity::Warning, "'" + value + "' in " + word + " is read as the variable " + value + " (set on line " +
                                         std::to_string(m_lines[static_cast<size_t>(set->second)].number) + "), not as " +
                                         w.what + ": write %" + value + "% if the variable is meant, else rename it");
        return;
      }
      // Only the first letter counts, in either case: "days" passes as D, "hours" fails. The cast
      // to unsigned char is needed because toupper is undefined for negative values.
      if (w.parts && std::string_view(w.parts).find(static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])))) ==
                         std::string_view::npos)
        Report(i, Severity::Warning, "'" + value + "' is no date part " + word + " knows (" +
                                         std::string(w.parts) + "): " + (code == "DTA" ? "the date stays as it is" : "the result is 0"));
      return;
    }
    if (code == "WAI") {
      const std::string value(TrimBlanks(params));
      if (value.empty() || value.find_first_of("%{}") != std::string::npos || m_letNames.count(UpperAscii(value))) return;
      double seconds = 0;
      // A value is a number if it reads as one with either decimal mark, so both 1.5 and 1,5 pass.
      if (!TryTextToFloat(value, '.', seconds) && !TryTextToFloat(value, ',', seconds))
        Report(i, Severity::Warning, "'" + value + "' is no number of seconds and no variable the script sets: " + word +
                                         " waits not at all");
    }
  }

  void CheckLoopCondition(long i, const std::string& params) {
    // Uses the same test as LoopName, so a condition such as {a}>{b} is not compiled.
    size_t close = params.find('}');
    if (!params.empty() && params[0] == '{' && close == params.size() - 1)
      CheckExpression(i, params.substr(1, params.size() - 2));
  }

  // An If> line: checks its labels and expressions; true when it opens a block (no true label).
  bool IfLine(long i, const std::string& value) {
    std::string trueLabel, falseLabel;
    size_t close = value.find('}');
    if (!value.empty() && value[0] == '{' && close != std::string::npos) {
      CheckExpression(i, value.substr(1, close - 1));
      // Skips the brace and the comma after it: {a>1},yes,no has its } at 4, and the labels start
      // at 6. The length test keeps substr from throwing when nothing follows the brace.
      SplitLabels(close + 2 <= value.size() ? value.substr(close + 2) : std::string(), trueLabel, falseLabel);
    } else {
      std::string text = value;
      // The added comma gives the label search below something to find: a=1 becomes "a=1,", both
      // labels are empty and the line opens a block.
      if (text.find(',') == std::string::npos) text += ',';
      size_t opPos;
      std::string op;
      // The order decides which operator wins. An = is taken first, even in a<=1, and a lone < or
      // > counts only if the text holds no <>.
      if ((opPos = text.find('=')) != std::string::npos) op = "=";
      else if (text.find("<>") == std::string::npos && (opPos = text.find('<')) != std::string::npos) op = "<";
      else if (text.find("<>") == std::string::npos && (opPos = text.find('>')) != std::string::npos) op = ">";
      else if ((opPos = text.find("<>")) != std::string::npos) op = "<>";
      else {
        Report(i, Severity::Error, "If>" + value + ": Missing =,<,> or <> in If Statement.");
        return false;
      }
      std::string rightSide = text.substr(opPos + op.size());
      size_t rb = rightSide.find('}');
      std::string labels;
      // Labels after a braced right side are taken from behind the brace, so commas in the
      // expression do not split it: a={f(1,2)},yes gives the label "yes".
      if (!rightSide.empty() && rightSide[0] == '{' && rb != std::string::npos) {
        CheckExpression(i, rightSide.substr(1, rb - 1));
        labels = rb + 2 <= rightSide.size() ? rightSide.substr(rb + 2) : std::string();
      } else {
        size_t comma = text.find(',');
        if (comma < opPos + op.size()) comma = opPos + op.size() + rightSide.find(',');
        labels = comma + 1 <= text.size() ? text.substr(comma + 1) : std::string();
      }
      SplitLabels(labels, trueLabel, falseLabel);
    }
    CheckJumpLabel(i, trueLabel);
    CheckJumpLabel(i, falseLabel);
    return trueLabel.empty();
  }

  // IfWindowOpen, IfFileExists, IfDirExists, IfFileChanged: subject, true label, false label
  // (IfFileChanged has its age second). True when the line opens a block, by the rule the
  // engine's block scan uses.
  bool IfTestLine(long i, const std::string& code, const std::string& params) {
    std::string rest = params;
    if (code == "IFC") {
      size_t c = rest.find(',');
      // Cutting off the file name puts the age in the subject's place, so the labels are found as
      // for the other three commands: f,10,yes becomes 10,yes.
      rest = c == std::string::npos ? std::string() : rest.substr(c + 1);
    }
    size_t c1 = rest.find(',');
    std::string trueLabel, falseLabel;
    if (c1 != std::string::npos) {
      size_t c2 = rest.find(',', c1 + 1);
      trueLabel = rest.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
      if (c2 != std::string::npos) falseLabel = rest.substr(c2 + 1);
    }
    CheckJumpLabel(i, trueLabel);
    CheckJumpLabel(i, falseLabel);
    // The subject alone and a subject with two empty labels open a block, as in "f" and "f,,".
    // Both "f,yes" and "f,,no" do not.
    return rest.find(',') == std::string::npos || (rest.size() >= 2 && rest.substr(rest.size() - 2) == ",,");
  }

  void DataBlockLine(long i, const std::string& code, const std::string& params) {
    const std::string word = code == "EXP" ? "Export" : "LabelToVar";
    size_t comma = params.find(',');
    if (comma == std::string::npos) {
      Report(i, Severity::Error, word + ": Missing parameters in function call.");
      return;
    }
    std::string name = params.substr(0, comma);
    if (LateBound(name)) return;
    auto it = m_dataHeaders.find(name + ":");
    if (it == m_dataHeaders.end()) {
      Report(i, Severity::Error, word + ": no data block " + name + ": (a line '" + name + ":') in the script");
      return;
    }
    if (code != "L2V") return;
    std::string terminator = Terminator(params.substr(comma + 1));
    // Starts below the header, in step with Index, where the header line cannot close its own
    // block either.
    for (long k = it->second + 1; k < Size(); ++k)
      if (Text(k).find(terminator) != std::string::npos) return;
    Report(i, Severity::Error, "data block " + name + ": has no line holding " + terminator + " below it: the block runs to the end of the script");
  }

  // Taken from the path as given, so a bare file name makes it ".".
  std::string m_scriptDir;
  std::vector<std::string> m_files;
  std::vector<SourceLine> m_lines;
  std::vector<Item> m_items;
  bool m_unfollowedInclude = false;
  // Flags set by Index for each line: m_comment for block comments, m_data for text that
  // LabelToVar and Export read. Walk passes over both.
  std::vector<char> m_comment, m_data;
  std::vector<std::string> m_codes;
  std::unordered_set<std::string> m_labels, m_labelsTrimmed, m_subsTrimmed;
  // Name to position in m_lines, not to a line number; SourceLine gives the number for a message.
  std::unordered_map<std::string, long> m_subs, m_repeats, m_dataHeaders;
  std::unordered_map<std::string, long> m_letNames;  // upper-case names Let assigns: the first line
  std::unordered_map<std::string, std::vector<long>> m_subEnds;
};

}  // namespace

CheckResult CheckScriptFile(const std::string& path) { return Checker(path).Run(path); }

}  // namespace tw::check
