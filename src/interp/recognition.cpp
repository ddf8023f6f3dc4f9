// Command recognition: codes and the keyword refinement table.
#include "interp/recognition.h"

#include <initializer_list>

#include "interp/text.h"

namespace tw {

namespace {

// Turns a script line into a short command code and splits it into its command and parameter text.
// Recognise takes the first three letters as a provisional code, looks for the group with that
// code and lets RuleMatches test the full keyword to refine it. Split works on the same line on
// its own, without the table, and ParamText passes on just its second half. The table is constant
// and no call leaves state behind, so the functions can be called in any order.
enum class RuleKind { Prefix, Word, Every, Otherwise };

// One refinement: when the line fits `keyword` in the manner of `kind`, `result` becomes the code.
// Every and Otherwise rules do not look at the keyword, so theirs is empty.
struct Rule {
  const char* keyword;
  RuleKind kind;
  const char* result;
};

// The rules for lines that share their first three letters. Recognise stops at the first group
// with a fitting code, so a second group with the same code would not be reached; new rules belong
// in the existing one.
struct Group {
  // Must be upper-case and three characters long, because it is compared exactly with the folded
  // start of the line.
  const char* code;
  // Order matters where one keyword begins another: "MESSAGEMODAL" fits the prefix "MESSAGE" too,
  // and yields "MDL" rather than "MSG" because its rule stands later. The same holds for
  // "LIBFUNCW" after "LIBFUNC" and "GETWINDOWTEXTEX" after "GETWINDOWTEXT".
  std::initializer_list<Rule> rules;
};

// Groups in table order. Within a group every rule is tested and the last match wins;
// "Otherwise" applies when no other rule of the group matched.
const Group kGroups[] = {
    {"SET", {{"SETENVVAR", RuleKind::Prefix, "SEV"}, {"SETCHECKBOX", RuleKind::Prefix, "SBX"}, {"SETCONTROLTEXT", RuleKind::Prefix, "SCT"}, {"SETDIALOGOBJECTFONT", RuleKind::Prefix, "SDF"}, {"SETDIALOGOBJECTCOLOR", RuleKind::Prefix, "SDC"}, {"SETDIALOGOBJECTFOCUS", RuleKind::Prefix, "DSF"}, {"SETDIALOGOBJECTVISIBLE", RuleKind::Prefix, "SDV"}, {"SETDIALOGPROPERTY", RuleKind::Prefix, "SDP"}, {"SETOBJECTTEXT", RuleKind::Prefix, "SOT"}}},
    {"WAI", {{"WAIT", RuleKind::Word, "WAI"}, {"WAITWINDOWOPEN", RuleKind::Word, "WWO"}, {"WAITWINDOWCLOSED", RuleKind::Word, "WWC"}, {"WAITCURSORCHANGED", RuleKind::Word, "WCC"}, {"WAITPIXELCOLOR", RuleKind::Word, "WPC"}, {"WAITRECTCHANGED", RuleKind::Word, "WRC"}, {"WAITREADY", RuleKind::Word, "WRD"}, {"WAITKEYDOWN", RuleKind::Word, "WKD"}, {"WAITWINDOWCHANGED", RuleKind::Word, "WWX"}, {"WAITCLIPBOARD", RuleKind::Prefix, "WCB"}, {"WAITSCREENIMAGE", RuleKind::Prefix, "WSI"}, {"WAITSCREENTEXT", RuleKind::Prefix, "WST"}, {"WAITPROCESSEXISTS", RuleKind::Prefix, "WPE"}, {"WAITPROCESSTERMINATED", RuleKind::Prefix, "WPT"}}},
    {"IFF", {{"IFFILEEXISTS", RuleKind::Word, "IFE"}, {"IFFILECHANGED", RuleKind::Word, "IFC"}}},
    {"CAP", {{"CAPSON", RuleKind::Prefix, "CAP"}, {"CAPSOFF", RuleKind::Prefix, "COF"}}},
    {"SCR", {{"SCROLLON", RuleKind::Prefix, "SON"}, {"SCROLLOFF", RuleKind::Prefix, "SOF"}, {"SCREENCAP", RuleKind::Prefix, "SCP"}}},
    {"NUM", {{"NUMON", RuleKind::Prefix, "NON"}, {"NUMOFF", RuleKind::Prefix, "NOF"}}},
    {"GET", {{"GETDATE", RuleKind::Prefix, "GDT"}, {"GETTIME", RuleKind::Prefix, "GTM"}, {"GETCLIPBOARD", RuleKind::Prefix, "GCB"}, {"GETWINDOWPOS", RuleKind::Prefix, "GWP"}, {"GETACTIVEWINDOW", RuleKind::Prefix, "GAW"}, {"GETCURSORPOS", RuleKind::Prefix, "GCP"}, {"GETENVVAR", RuleKind::Prefix, "GEV"}, {"GETRECTCHECKSUM", RuleKind::Prefix, "GRC"}, {"GETPIXELCOLOR", RuleKind::Prefix, "GPC"}, {"GETCHECKBOX", RuleKind::Prefix, "CBX"}, {"GETFILELIST", RuleKind::Prefix, "GFL"}, {"GETWINDOWTEXT", RuleKind::Prefix, "GWT"}, {"GETDIALOGACTION", RuleKind::Prefix, "GDA"}, {"GETCONTROLTEXT", RuleKind::Prefix, "GCT"}, {"GETWINDOWHANDLE", RuleKind::Prefix, "GWH"}, {"GETCARETPOS", RuleKind::Prefix, "GTP"}, {"GETWINDOWPROCESS", RuleKind::Prefix, "GPW"}, {"GETTREENODE", RuleKind::Prefix, "GTN"}, {"GETLISTITEM", RuleKind::Prefix, "GLI"}, {"GETSCREENRES", RuleKind::Prefix, "GSR"}, {"GETTEXTATPOINT", RuleKind::Prefix, "GTA"}, {"GETTEXTINRECT", RuleKind::Prefix, "GTI"}, {"GETTEXTPOS", RuleKind::Prefix, "GPT"}, {"GETWINDOWTEXTEX", RuleKind::Prefix, "GWE"}, {"GETWINDOWLIST", RuleKind::Prefix, "GWL"}, {"GETWINDOWSIZE", RuleKind::Prefix, "GWS"}, {"GETTEXTRESET", RuleKind::Prefix, "GTR"}, {"GETTEXTINIT", RuleKind::Prefix, "GTR"}, {"GETFOCUSEDOBJECT", RuleKind::Prefix, "GFO"}, {"GETDIALOGPROPERTY", RuleKind::Prefix, "GDP"}, {"GETWINDOWNAMES", RuleKind::Prefix, "GWN"}, {"GETOLDESTFILE", RuleKind::Prefix, "GOF"}, {"GETNEWESTFILE", RuleKind::Prefix, "GNF"}, {"GETWINDOWCHILDLIST", RuleKind::Prefix, "GWC"}, {"GETWINDOWPARENT", RuleKind::Prefix, "GWA"}}},
    {"MOU", {{"MOUSEMOVEREL", RuleKind::Prefix, "MMR"}, {"MOUSEOVER", RuleKind::Prefix, "MVR"}}},
    {"MES", {{"MESSAGE", RuleKind::Prefix, "MSG"}, {"MESSAGEMODAL", RuleKind::Prefix, "MDL"}}},
    {"FTP", {{"FTPGETFILE", RuleKind::Prefix, "FGF"}, {"FTPPUTFILE", RuleKind::Prefix, "FPF"}, {"FTPGETDIRLIST", RuleKind::Prefix, "FGD"}, {"FTPDELFILE", RuleKind::Prefix, "FDF"}, {"FTPRENAMEFILE", RuleKind::Prefix, "FRF"}, {"FTPREMOVEDIR", RuleKind::Prefix, "FRD"}, {"FTPMAKEDIR", RuleKind::Prefix, "FMD"}}},
    {"FIL", {{"FILESIZE", RuleKind::Prefix, "FSZ"}, {"FILEDATE", RuleKind::Prefix, "FDT"}, {"FILETIME", RuleKind::Prefix, "FTM"}}},
    {"REA", {{"READLN", RuleKind::Prefix, "RLN"}, {"READFILE", RuleKind::Prefix, "RFL"}}},
    {"WRI", {{"", RuleKind::Every, "WLN"}}},
    {"DDE", {{"DDEREQUEST", RuleKind::Prefix, "DRQ"}, {"DDEPOKE", RuleKind::Prefix, "DPK"}}},
    {"DAY", {{"DAYOFWEEK", RuleKind::Prefix, "DOW"}}},
    {"MOV", {{"MOVEWINDOW", RuleKind::Prefix, "MVW"}, {"", RuleKind::Otherwise, "MOV"}}},
    {"CLO", {{"CLOSEWINDOW", RuleKind::Prefix, "CLO"}, {"CLOSEDIALOG", RuleKind::Prefix, "CDG"}}},
    {"RES", {{"RESIZEWINDOW", RuleKind::Prefix, "RSW"}, {"RESETDIALOGACTION", RuleKind::Prefix, "RDA"}}},
    {"REG", {{"REGISTRYREADKEY", RuleKind::Prefix, "RRK"}, {"REGISTRYWRITEKEY", RuleKind::Prefix, "RWK"}, {"REGISTRYDELKEY", RuleKind::Prefix, "RDK"}, {"REGISTRYDELVAL", RuleKind::Prefix, "RDV"}, {"REGEX", RuleKind::Prefix, "RGX"}, {"REGISTRYENUMKEYS", RuleKind::Prefix, "REK"}, {"REGISTRYENUMVALS", RuleKind::Prefix, "REV"}}},
    {"SHU", {{"", RuleKind::Every, "SDW"}}},
    {"LIB", {{"LIBFUNC", RuleKind::Prefix, "LIB"}, {"LIBLOAD", RuleKind::Prefix, "LLD"}, {"LIBFREE", RuleKind::Prefix, "LFR"}, {"LIBFUNCW", RuleKind::Prefix, "LIW"}}},
    {"COM", {{"", RuleKind::Every, "CPB"}}},
    {"FIN", {{"FINDIMAGEPOS", RuleKind::Prefix, "FIP"}, {"FINDOBJECT", RuleKind::Prefix, "FOB"}}},
    {"TEL", {{"TELNETCONNECT", RuleKind::Prefix, "TNC"}, {"TELNETSEND", RuleKind::Prefix, "TNS"}, {"TELNETWAITFOR", RuleKind::Prefix, "TNW"}, {"TELNETCLOSE", RuleKind::Prefix, "TNQ"}}},
    {"DBC", {{"DBCLOSE", RuleKind::Prefix, "DBX"}}},
    {"XLG", {{"XLGETSHEETDIMS", RuleKind::Prefix, "XSD"}, {"", RuleKind::Otherwise, "XGC"}}},
    {"XLS", {{"XLSETCELL", RuleKind::Prefix, "XSC"}, {"XLSHEETTOARRAY", RuleKind::Prefix, "XFA"}}},
    {"XLA", {{"", RuleKind::Every, "XAS"}}},
    {"XLD", {{"XLDELSHEET", RuleKind::Prefix, "XDS"}, {"XLDELROW", RuleKind::Prefix, "XDR"}, {"XLDELCOL", RuleKind::Prefix, "XDC"}}},
    {"ADD", {{"ADDDIALOGHANDLER", RuleKind::Prefix, "ADH"}, {"ADDTRAYICON", RuleKind::Prefix, "ATI"}, {"ADDTRAYHANDLER", RuleKind::Prefix, "ATH"}}},
    {"DEL", {{"DELTRAYICON", RuleKind::Prefix, "DTI"}, {"DELVARIABLE", RuleKind::Prefix, "DVR"}, {"DELARRAY", RuleKind::Prefix, "DAR"}}},
    {"SOW", {{"SOWRITELN", RuleKind::Prefix, "SOL"}}},
    {"LAB", {{"LABELTOVAR", RuleKind::Prefix, "L2V"}}},
    {"ARR", {{"ARRAYCOUNT", RuleKind::Prefix, "ARC"}, {"ARRAYSORT", RuleKind::Prefix, "ARS"}}},
    {"EXT", {{"EXTRACTFILEEXT", RuleKind::Prefix, "EFE"}, {"EXTRACTFILENAME", RuleKind::Prefix, "EFN"}, {"EXTRACTFILEPATH", RuleKind::Prefix, "EFP"}}},
    {"WOW", {{"WOW64DISABLEREDIRECTION", RuleKind::Prefix, "WDR"}, {"WOW64ENABLEREDIRECTION", RuleKind::Prefix, "WER"}}},
    {"DAT", {{"DATEADD", RuleKind::Prefix, "DTA"}, {"DATEDIFF", RuleKind::Prefix, "DTD"}, {"DATEPART", RuleKind::Prefix, "DTP"}, {"DATELOCAL", RuleKind::Prefix, "DTL"}}},
    {"TIM", {{"TIMEADD", RuleKind::Prefix, "TMA"}, {"TIMEDIFF", RuleKind::Prefix, "TMD"}, {"TIMEPART", RuleKind::Prefix, "TMP"}, {"TIMELOCAL", RuleKind::Prefix, "TML"}, {"TIMER", RuleKind::Prefix, "TMR"}}},
    {"OBJ", {{"OBJECTSENDTEXT", RuleKind::Prefix, "OST"}, {"OBJECTSENDKEYS", RuleKind::Prefix, "OSK"}}},
    {"HTM", {{"HTMLENCODE", RuleKind::Prefix, "HTE"}, {"HTMLDECODE", RuleKind::Prefix, "HTD"}}},
    {"IEG", {{"IEGETTAGSBYATTRIB", RuleKind::Prefix, "IGA"}}},
    {"IET", {{"IETAGEVENTBYATTRIB", RuleKind::Prefix, "ITE"}}},
};

// Tests one rule against the line, which the caller has already freed of leading blanks; a blank
// in front would defeat both keyword comparisons.
bool RuleMatches(const Rule& r, std::string_view t) {
  switch (r.kind) {
    case RuleKind::Every: return true;
    // A fallback does not count as a match here; Recognise notes it separately and uses it after
    // the other rules have failed.
    case RuleKind::Otherwise: return false;
    // The text after the keyword is not examined, so a prefix rule needs no ">" and also fits
    // longer words with the same start.
    case RuleKind::Prefix: return StartsWithNoCase(t, r.keyword);
    // The whole text before the first ">" has to equal the keyword. That keeps "WAITREADY>" from
    // fitting the "WAIT" rule, and a line without ">" fits no Word rule at all.
    case RuleKind::Word: {
      size_t gt = t.find('>');
      if (gt == std::string_view::npos) return false;
      return EqualsNoCase(t.substr(0, gt), r.keyword);
    }
  }
  return false;
}

}  // namespace

// Gives the code for a line in upper case. "MessageModal>Hi" starts as "MES", picks up "MSG" from
// the first rule of its group and ends as "MDL" from the second.
std::string Recognise(std::string_view line) {
  std::string_view t = TrimLeftBlanks(line);
  // substr stops at the end of the text, so a line of fewer than three characters gives a shorter
  // code, and an empty or blank one an empty code. Such a code fits no group and is returned as it
  // is.
  std::string code = UpperAscii(t.substr(0, 3));
  for (const Group& g : kGroups) {
    if (code != g.code) continue;
    bool matched = false;
    const char* otherwise = nullptr;
    // The three letters remain the answer when the group has neither a matching rule nor a
    // fallback: "SETFOO>" stays "SET".
    std::string result = code;
    // The loop has no early exit, since a later and more specific rule may still replace the
    // result.
    for (const Rule& r : g.rules) {
      if (r.kind == RuleKind::Otherwise) {
        otherwise = r.result;
      } else if (RuleMatches(r, t)) {
        result = r.result;
        matched = true;
      }
    }
    // The fallback waits until the loop is done, so its place in the group does not matter:
    // "XLGETCELL>" becomes "XGC", while "XLGETSHEETDIMS>" keeps "XSD".
    if (!matched && otherwise) result = otherwise;
    return result;
  }
  // Codes without a group need no refinement, so the first three letters serve as the code.
  return code;
}

// Returns the command part first and the parameter text second. Leading blanks are dropped before
// the search, but the original line comes back whole when it has no ">".
SplitLine Split(std::string_view line) {
  std::string_view t = TrimLeftBlanks(line);
  size_t gt = t.find('>');
  // Only the first ">" separates, so later ones stay in the parameters: "CMD>a>b" gives "CMD" and
  // "a>b". A ">" at the very end gives empty parameters.
  if (gt != std::string_view::npos) return {std::string(t.substr(0, gt)), std::string(t.substr(gt + 1))};
  // Without a ">", the first blank after the leading ones marks where the parameters begin.
  size_t blank = std::string_view::npos;
  for (size_t i = 0; i < t.size(); ++i)
    if (IsBlank(t[i])) {
      blank = i;
      break;
    }
  // Just that one blank is skipped, so further blanks stay at the front of the parameters. A
  // single word with no blank becomes its own parameter text: "CMD" gives "CMD", not an empty
  // string.
  std::string params = blank == std::string_view::npos ? std::string(t) : std::string(t.substr(blank + 1));
  // The first part here is the untrimmed line, not the word before the blank, so callers cannot
  // take it for a bare keyword.
  return {std::string(line), params};
}

std::string ParamText(std::string_view line) { return Split(line).params; }

}  // namespace tw
