// Keywords of the command codes: the names scripts write, as the engine's recognition turns them
// into codes. A code may have several accepted spellings; the first is the one reports use.
#include "check/command_names.h"

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "interp/text.h"

namespace tw::check {

namespace {

struct Names {
  const char* code;
  std::initializer_list<const char*> keywords;
};

const Names kNames[] = {
    {"PRE", {"Press"}}, {"REL", {"Release"}}, {"SET", {"SetFocus"}}, {"SEN", {"Send", "SendText", "SendKeys"}},
    {"RUN", {"Run", "RunProgram"}}, {"WAI", {"Wait"}}, {"CHA", {"ChangeDirectory"}},
    {"WWO", {"WaitWindowOpen"}}, {"WWC", {"WaitWindowClosed"}}, {"WWX", {"WaitWindowChanged"}},
    {"MVW", {"MoveWindow"}}, {"RSW", {"ResizeWindow"}}, {"MOU", {"MouseMove"}}, {"MMR", {"MouseMoveRel"}},
    {"CAP", {"CapsOn"}}, {"COF", {"CapsOff"}}, {"LDB", {"LDblClick"}}, {"RDB", {"RDblClick"}},
    {"MDB", {"MDblClick"}}, {"LCL", {"LClick"}}, {"RCL", {"RClick"}}, {"MCL", {"MClick"}}, {"LUP", {"LUp"}},
    {"LDO", {"LDown"}}, {"RUP", {"RUp"}}, {"RDO", {"RDown"}}, {"MUP", {"MUp"}}, {"MDO", {"MDown"}},
    {"EDI", {"EditIniFile"}}, {"EXE", {"ExecuteFile"}}, {"MAC", {"Macro"}}, {"WKD", {"WaitKeyDown"}},
    {"WCC", {"WaitCursorChanged"}}, {"WPC", {"WaitPixelColor"}}, {"WRC", {"WaitRectChanged"}},
    {"WRD", {"WaitReady"}}, {"GRC", {"GetRectCheckSum"}}, {"COP", {"CopyFile"}}, {"MOV", {"MoveFile"}},
    {"REN", {"RenameFile"}}, {"APP", {"AppendFile"}}, {"DEL", {"DeleteFile"}}, {"MSG", {"Message"}},
    {"MDL", {"MessageModal"}}, {"GTP", {"GetCaretPos"}}, {"GPW", {"GetWindowProcess"}}, {"SON", {"ScrollOn"}},
    {"SOF", {"ScrollOff"}}, {"NON", {"NumOn"}}, {"NOF", {"NumOff"}}, {"LET", {"Let"}}, {"CON", {"ConCat"}},
    {"INP", {"Input"}}, {"CRE", {"CreateDir"}}, {"ADD", {"Add"}}, {"SUB", {"Sub"}}, {"REA", {"ReadIniFile"}},
    {"GDT", {"GetDate"}}, {"GTM", {"GetTime"}}, {"GCB", {"GetClipBoard"}}, {"GWP", {"GetWindowPos"}},
    {"GWS", {"GetWindowSize"}}, {"GAW", {"GetActiveWindow"}}, {"GFL", {"GetFileList"}}, {"SEP", {"Separate"}},
    {"ARC", {"ArrayCount"}}, {"ARS", {"ArraySort"}}, {"ARR", {"ArrayDim"}}, {"PUT", {"PutClipBoard"}},
    {"WCB", {"WaitClipBoard"}}, {"MID", {"MidStr"}}, {"POS", {"Position"}}, {"FIN", {"FindWindowWithText"}},
    {"GWL", {"GetWindowList"}}, {"GTA", {"GetTextAtPoint"}}, {"GPT", {"GetTextPos"}}, {"GTI", {"GetTextInRect"}},
    {"GWE", {"GetWindowTextEx"}}, {"WST", {"WaitScreenText"}}, {"GWT", {"GetWindowText"}},
    {"GFO", {"GetFocusedObject"}}, {"YEA", {"Year"}}, {"DAY", {"Day"}}, {"DOW", {"DayOfWeek"}},
    {"MON", {"Month"}}, {"HOU", {"Hour"}}, {"MIN", {"Min"}}, {"SEC", {"Sec"}}, {"CLO", {"CloseWindow"}},
    {"FGF", {"FTPGetFile"}}, {"FPF", {"FTPPutFile"}}, {"FGD", {"FTPGetDirList"}}, {"FDF", {"FTPDelFile"}},
    {"FRD", {"FTPRemoveDir"}}, {"FMD", {"FTPMakeDir"}}, {"FRF", {"FTPRenameFile"}}, {"PLA", {"PlayWav"}},
    {"COU", {"CountFiles"}}, {"FSZ", {"FileSize"}}, {"FDT", {"FileDate"}}, {"FTM", {"FileTime"}},
    {"LEN", {"Length"}}, {"ASK", {"Ask"}}, {"GCP", {"GetCursorPos"}}, {"PUS", {"PushButton"}},
    {"MVR", {"MouseOver"}}, {"CBX", {"GetCheckBox"}}, {"SBX", {"SetCheckBox"}}, {"RLN", {"ReadLn"}},
    {"RFL", {"ReadFile"}}, {"CSV", {"CSVFileToArray"}}, {"LIB", {"LibFunc"}}, {"LIW", {"LibFuncW"}},
    {"LLD", {"LibLoad"}}, {"LFR", {"LibFree"}}, {"CRY", {"Crypt"}}, {"GTN", {"GetTreeNode"}},
    {"GLI", {"GetListItem"}}, {"WLN", {"WriteLn"}}, {"DRQ", {"DDERequest"}}, {"DPK", {"DDEPoke"}},
    {"GEV", {"GetEnvVar"}}, {"SEV", {"SetEnvVar"}}, {"RAN", {"Random"}}, {"TIM", {"Time"}}, {"DAT", {"Date"}},
    {"GPC", {"GetPixelColor"}}, {"ASC", {"Asc"}}, {"WIN", {"WindowAction"}}, {"RRK", {"RegistryReadKey"}},
    {"RWK", {"RegistryWriteKey"}}, {"RDK", {"RegistryDelKey"}}, {"RDV", {"RegistryDelVal"}}, {"RGX", {"RegEx"}},
    {"SMT", {"SMTPSendMail"}}, {"RET", {"RetrievePOP3"}}, {"SDW", {"ShutDownWindows"}},
    {"HTT", {"HTTPRequest"}}, {"PRO", {"ProcessExists"}}, {"WPE", {"WaitProcessExists"}},
    {"WPT", {"WaitProcessTerminated"}}, {"ASS", {"Assigned"}}, {"SHO", {"Show"}}, {"STR", {"StringReplace"}},
    {"SEL", {"SelectMenu"}}, {"TOO", {"ToolBar"}}, {"GCT", {"GetControlText"}}, {"SCT", {"SetControlText"}},
    {"SCP", {"ScreenCapture"}}, {"BLO", {"BlockInput"}}, {"CDG", {"CloseDialog"}}, {"GWH", {"GetWindowHandle"}},
    {"CPB", {"CompareBitmaps"}}, {"FIP", {"FindImagePos"}}, {"WSI", {"WaitScreenImage"}},
    {"GSR", {"GetScreenRes"}}, {"TNC", {"TelnetConnect"}}, {"TNQ", {"TelnetClose"}}, {"TNS", {"TelnetSend"}},
    {"TNW", {"TelnetWaitFor"}}, {"BAS", {"Base64"}}, {"SDF", {"SetDialogObjectFont"}},
    {"SDC", {"SetDialogObjectColor"}}, {"SDV", {"SetDialogObjectVisible"}}, {"DSF", {"SetDialogObjectFocus"}},
    {"GDP", {"GetDialogProperty"}}, {"SDP", {"SetDialogProperty"}}, {"RGB", {"RGB"}}, {"DBC", {"DBConnect"}},
    {"DBX", {"DBClose"}}, {"DBQ", {"DBQuery"}}, {"DBE", {"DBExec"}}, {"XLC", {"XLCreate"}}, {"XLO", {"XLOpen"}},
    {"XGC", {"XLGetCell"}}, {"XSC", {"XLSetCell"}}, {"XLS", {"XLSave"}}, {"XLQ", {"XLQuit"}},
    {"XAS", {"XLAddSheet"}}, {"XDS", {"XLDelSheet"}}, {"XDR", {"XLDelRow"}}, {"XDC", {"XLDelCol"}},
    {"XLR", {"XLRun"}}, {"XSD", {"XLGetSheetDims"}}, {"ATI", {"AddTrayIcon"}}, {"DTI", {"DelTrayIcon"}},
    {"GDA", {"GetDialogAction"}}, {"SOW", {"SOWrite"}}, {"SOL", {"SOWriteLn"}}, {"EFN", {"ExtractFileName"}},
    {"EFP", {"ExtractFilePath"}}, {"EFE", {"ExtractFileExt"}}, {"UPP", {"UpperCase"}}, {"LOW", {"LowerCase"}},
    {"TRI", {"Trim"}}, {"LTR", {"LTrim"}}, {"RTR", {"RTrim"}}, {"GWN", {"GetWindowNames"}},
    {"KIL", {"KillProcess"}}, {"WDR", {"Wow64DisableRedirection"}}, {"WER", {"Wow64EnableRedirection"}},
    {"DVR", {"DelVariable"}}, {"DAR", {"DelArray"}}, {"DTA", {"DateAdd"}}, {"DTD", {"DateDiff"}},
    {"DTP", {"DatePart"}}, {"TMA", {"TimeAdd"}}, {"TMD", {"TimeDiff"}}, {"TMP", {"TimePart"}},
    {"DTL", {"DateLocal"}}, {"TML", {"TimeLocal"}}, {"GOF", {"GetOldestFile"}}, {"GNF", {"GetNewestFile"}},
    {"FOB", {"FindObject"}}, {"SOT", {"SetObjectText"}}, {"OST", {"ObjectSendText"}},
    {"OSK", {"ObjectSendKeys"}}, {"TMR", {"Timer"}}, {"GWC", {"GetWindowChildList"}}, {"COL", {"ColorToRGB"}},
    {"REK", {"RegistryEnumKeys"}}, {"REV", {"RegistryEnumVals"}}, {"GWA", {"GetWindowParent"}},
    {"XFA", {"XLSheetToArray"}}, {"MOD", {"ModifyTrayIcon"}}, {"POP", {"PopupMenu"}}, {"HTE", {"HTMLEncode"}},
    {"HTD", {"HTMLDecode"}}, {"IGA", {"IEGetTagsByAttrib"}}, {"ITE", {"IETagEventByAttrib"}},
    // Lines the run loop and the control constructs read themselves.
    {"IF>", {"If"}}, {"IFW", {"IfWindowOpen"}}, {"IFE", {"IfFileExists"}}, {"IFD", {"IfDirExists"}},
    {"IFC", {"IfFileChanged"}}, {"ELS", {"Else"}}, {"END", {"End", "EndIf", "EndWhile", "EndDialog"}},
    {"WHI", {"While"}}, {"GOT", {"Goto"}}, {"UNT", {"Until"}}, {"GOS", {"GoSub"}}, {"SRT", {"SRT"}},
    {"SKI", {"SkipLabel"}}, {"DIA", {"Dialog"}}, {"VBS", {"VBSTART"}}, {"VBR", {"VBRun"}},
    {"VBE", {"VBEval", "VBEND"}}, {"EXP", {"Export"}}, {"L2V", {"LabelToVar"}}, {"INC", {"Include"}},
    {"EXI", {"Exit"}}, {"GTR", {"GetTextReset", "GetTextInit"}}, {"RDA", {"ResetDialogAction"}},
    {"ONE", {"OnEvent"}}, {"ADH", {"AddDialogHandler"}}, {"ATH", {"AddTrayHandler"}}, {"LAB", {"Label"}},
    {"REP", {"Repeat"}},
};

struct Index {
  std::unordered_map<std::string, std::vector<const char*>> byCode;
  std::unordered_map<std::string, std::string> byKeyword;  // upper-cased keyword to code
};

const Index& TheIndex() {
  static const Index index = [] {
    Index ix;
    for (const Names& n : kNames) {
      std::vector<const char*>& list = ix.byCode[n.code];
      for (const char* k : n.keywords) {
        list.push_back(k);
        ix.byKeyword.emplace(UpperAscii(k), n.code);
      }
    }
    return ix;
  }();
  return index;
}

}  // namespace

std::span<const char* const> KeywordsOf(std::string_view code) {
  const Index& ix = TheIndex();
  auto it = ix.byCode.find(std::string(code));
  if (it == ix.byCode.end()) return {};
  return it->second;
}

std::string_view CodeOfKeyword(std::string_view word) {
  const Index& ix = TheIndex();
  auto it = ix.byKeyword.find(UpperAscii(word));
  return it == ix.byKeyword.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace tw::check
