// Handlers of the files family: the shell file operation, folders, file information and lists,
// reading and writing text files, path parts. The workers live in files_*.h; this file splits
// parameters, resolves them and stores results.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "commands/families.h"
#include "commands/files/files_lines.h"
#include "commands/files/files_match.h"
#include "commands/files/files_paths.h"
#include "commands/files/files_shell_op.h"
#include "commands/files/files_text.h"
#include "interp/engine.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw {

namespace {

using files::ShellOp;

// Markers stored instead of a value, and the texts of the errors this family reports.
constexpr const char* kNoFile = "##NOFILE##";
constexpr const char* kEof = "##EOF##";
constexpr const char* kErrPrefix = "##ERR## - Code : ";
constexpr const char* kFileNotFound = "File Not Found";
constexpr const char* kMissingParameter = " has Missing Parameter.";    // after the command name
constexpr const char* kNoDirectory[] = {"Directory ", " Does Not Exist."};  // around the path
constexpr const char* kCannotEnter = " cannot be entered: ";  // between the path and the reason
constexpr const char* kReadError = "Error reading file: ";    // before the reason
constexpr const char* kDeleteRefused[] = {
    "DeleteFile refused to delete ", ": it is the root, the working folder or a folder above it"};

// Splits "before,after" at the first comma; `after` is empty when there is none.
void CutAtFirstComma(const std::string& text, std::string& before, std::string& after) {
  size_t c = text.find(',');
  before = text.substr(0, c);
  after = c == std::string::npos ? std::string() : text.substr(c + 1);
}

// "value" and "result variable" of the commands whose first field is resolved and whose second
// is a name taken as written. False when the second field is missing.
bool ValueAndResult(Engine& e, const std::string& params, std::string& value, std::string& result) {
  std::vector<std::string> f = SplitPositional(params, 2);
  if (f.size() < 2) return false;
  value = e.GetVariable(f[0]);
  result = f[1];
  return true;
}

// Stores CF_RESULT and CF_RESULT_CODE of a shell file operation.
void RunShellOp(Engine& e, ShellOp op, const std::string& source, const std::string& target) {
  files::ShellOpResult r = files::ShellFileOperation(op, source, target, e.FlagOn("CF_OVERWRITE"));
  e.PutVariable("CF_RESULT", r.ok() ? "True" : "False");
  e.PutVariable("CF_RESULT_CODE", std::to_string(r.code));
}

// Copy, move and rename: source and target split at the last comma, both resolved.
void SourceTargetCommand(Engine& e, const std::string& params, ShellOp op, const char* name) {
  size_t c = params.rfind(',');
  if (c == std::string::npos) {
    e.PerformError(name + std::string(kMissingParameter));
    return;
  }
  std::string source = e.GetVariable(params.substr(0, c));
  std::string target = e.GetVariable(params.substr(c + 1));
  RunShellOp(e, op, source, target);
}

// Last-write time of an existing file (not a folder) in the two-second format.
bool FileTimeOf(const std::string& path, std::tm& out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  out = files::TwoSecondLocalTime(st.st_mtim.tv_sec);
  return true;
}

std::string Format(const char* fmt, const std::tm& tm) {
  char buf[32];
  size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
  return std::string(buf, n);
}

// GetOldestFile and GetNewestFile: a single match is stored as it is (even a folder); among two
// or more only files compete, the first file in name order starting, and a later one taking its
// place only when strictly older (newer) in two-second steps.
void ExtremeFile(Engine& e, const std::string& params, bool newest) {
  std::string spec, result;
  if (!ValueAndResult(e, params, spec, result)) return;
  files::FileSpec fs = files::SplitSpec(spec);
  std::vector<files::DirEntry> all = files::ListMatches(fs.folder, fs.mask);
  if (all.size() < 2) {
    e.PutVariable(result, all.empty() ? std::string() : fs.folder + all[0].name);
    return;
  }
  const files::DirEntry* best = nullptr;
  for (const files::DirEntry& d : all) {
    if (d.isDir) continue;
    int64_t t = d.mtimeSec >> 1;  // two-second steps
    int64_t b = best ? best->mtimeSec >> 1 : 0;
    if (!best || (newest ? t > b : t < b)) best = &d;
  }
  e.PutVariable(result, best ? fs.folder + best->name : std::string());
}

// ---- the shell file operation ----

// CopyFile>source,target
void vrCopyFile(Engine& e, const std::string& p) { SourceTargetCommand(e, p, ShellOp::Copy, "CopyFile"); }

// MoveFile>source,target   (renames instead when MF_RENAME is "1")
void vrMoveFile(Engine& e, const std::string& p) {
  SourceTargetCommand(e, p, e.FlagOn("MF_RENAME") ? ShellOp::Rename : ShellOp::Move, "MoveFile");
}

// RenameFile>source,new name
void vrRenameFile(Engine& e, const std::string& p) { SourceTargetCommand(e, p, ShellOp::Rename, "RenameFile"); }

// DeleteFile>file specification
void vrDeleteFiles(Engine& e, const std::string& p) {
  files::ShellOpResult r = files::ShellFileOperation(ShellOp::Delete, e.GetVariable(p), "", false);
  e.PutVariable("CF_RESULT", r.ok() ? "True" : "False");
  e.PutVariable("CF_RESULT_CODE", std::to_string(r.code));
  if (!r.refusedPath.empty()) e.PerformError(kDeleteRefused[0] + r.refusedPath + kDeleteRefused[1]);
}

// ---- folders ----

// CreateDir>folder   (one level; silent on failure)
void vrCreateDir(Engine& e, const std::string& p) {
  std::string path = e.GetVariable(p);
  (void)mkdir(path.c_str(), 0777);
}

// ChangeDirectory>folder
void vrChangeDir(Engine& e, const std::string& p) {
  std::string path = e.GetVariable(p);
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    e.PerformError(kNoDirectory[0] + path + kNoDirectory[1]);
    return;
  }
  if (ChangeWorkingDirectory(path) != 0)
    e.PerformError(kNoDirectory[0] + path + kCannotEnter + std::strerror(errno));
}

// ---- file information and lists ----

// CountFiles>specification,result[,subfolders flag]
void CountFiles(Engine& e, const std::string& p) {
  std::vector<std::string> f = SplitPositional(p, 3);
  if (f.size() < 2) return;
  files::FileSpec fs = files::SplitSpec(e.GetVariable(f[0]));
  if (fs.mask.empty()) fs.mask = "*.*";
  bool subfolders = f.size() > 2 && e.GetVariable(f[2]) == "1";
  e.PutVariable(f[1], std::to_string(files::CountMatches(fs.folder, fs.mask, subfolders)));
}

// FileSize>file,result
void GetFileSize(Engine& e, const std::string& p) {
  std::string name, result;
  if (!ValueAndResult(e, p, name, result)) return;
  files::DirEntry d;
  e.PutVariable(result, files::FindFirst(name, d) ? std::to_string(d.size) : kFileNotFound);
}

// FileDate>file,result   ("yyyymmdd")
void GetFileDate(Engine& e, const std::string& p) {
  std::string name, result;
  if (!ValueAndResult(e, p, name, result)) return;
  std::tm tm;
  e.PutVariable(result, FileTimeOf(name, tm) ? Format("%Y%m%d", tm) : kFileNotFound);
}

// FileTime>file,result   ("hhnnss")
void GetFileTime(Engine& e, const std::string& p) {
  std::string name, result;
  if (!ValueAndResult(e, p, name, result)) return;
  std::tm tm;
  e.PutVariable(result, FileTimeOf(name, tm) ? Format("%H%M%S", tm) : kFileNotFound);
}

// GetFileList>specification,result[,delimiter]   (folders instead of files when GFL_TYPE is "1")
void vrGetFileList(Engine& e, const std::string& p) {
  std::vector<std::string> f = SplitPositional(p, 3);
  if (f.size() < 2) return;
  files::FileSpec fs = files::SplitSpec(e.GetVariable(f[0]));
  std::string delimiter = f.size() > 2 ? e.GetVariable(f[2]) : std::string();
  if (delimiter.empty()) delimiter.push_back(';');
  bool folders = e.FlagOn("GFL_TYPE");
  std::vector<files::DirEntry> all = files::ListMatches(fs.folder, fs.mask);
  // Each entry goes before the ones found earlier.
  std::string list;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (it->isDir != folders) continue;
    if (!list.empty()) list += delimiter;
    list += fs.folder;
    list += it->name;
  }
  e.PutVariable(f[1], list);
}

// GetOldestFile>specification,result
void vrGetOldestFile(Engine& e, const std::string& p) { ExtremeFile(e, p, false); }

// GetNewestFile>specification,result
void vrGetNewestFile(Engine& e, const std::string& p) { ExtremeFile(e, p, true); }

// ---- text files ----

// ReadLn>file,line number,result
void vrReadLn(Engine& e, const std::string& p) {
  std::vector<std::string> f = SplitPositional(p, 2);
  if (f.size() < 2) return;
  std::string path = e.GetVariable(f[0]);
  std::string numberText, result;
  CutAtFirstComma(e.GetVariable(f[1]), numberText, result);
  numberText = e.GetVariable(numberText);
  int64_t number = 0;
  if (!TryTextToInt64(TrimBlanks(numberText), number)) {
    e.PutVariable(result, kNoFile);
    return;
  }
  if (number <= 0) {
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    e.PutVariable(result, exists ? std::string(kErrPrefix) + "-1" : kNoFile);
    return;
  }
  files::LineResult r = files::ReadLine(path, number, [&e] { return e.StopRequested(); });
  switch (r.status) {
    case files::LineStatus::Ok: e.PutVariable(result, r.text); break;
    case files::LineStatus::NoFile: e.PutVariable(result, kNoFile); break;
    case files::LineStatus::Eof: e.PutVariable(result, kEof); break;
    case files::LineStatus::Error: e.PutVariable(result, kErrPrefix + std::to_string(r.error)); break;
    case files::LineStatus::Stopped: break;  // the run is ending
  }
}

// ReadFile>file,result
void vrReadFile(Engine& e, const std::string& p) {
  std::string path, result;
  if (!ValueAndResult(e, p, path, result)) return;
  files::ReadResult r = files::ReadFileText(path);
  if (r.status == files::ReadStatus::Ok)
    e.PutVariable(result, r.text);
  else if (r.status == files::ReadStatus::NoFile)
    e.PutVariable(result, kNoFile);
  else
    e.PerformError(kReadError + std::string(std::strerror(r.error)));
}

// WriteLn>file,result,text
void vrWriteLn(Engine& e, const std::string& p) {
  std::vector<std::string> f = SplitPositional(p, 2);
  if (f.size() < 2) return;
  std::string path = e.GetVariable(f[0]);
  std::string result, text;
  CutAtFirstComma(e.GetVariable(f[1]), result, text);
  text = e.GetVariable(text);
  bool unicode = EqualsNoCase(e.Setting("WLN_ENCODING"), "UNICODE");
  e.PutVariable(result, files::WriteLine(path, text, unicode, e.FlagOn("WLN_NOCRLF")));
}

// AppendFile>first file,second file,new file,result
void vrAppendFile(Engine& e, const std::string& p) {
  std::vector<std::string> f = SplitPositional(p, 2);
  if (f.size() < 2) return;
  std::string first = e.GetVariable(f[0]);
  std::string secondText, rest;
  CutAtFirstComma(e.GetVariable(f[1]), secondText, rest);
  std::string second = e.GetVariable(secondText);
  std::string targetText, result;
  CutAtFirstComma(e.GetVariable(rest), targetText, result);
  std::string target = e.GetVariable(targetText);
  e.PutVariable(result, std::to_string(files::AppendFiles(first, second, target)));
}

// CSVFileToArray>file,array
void vrCSVFileToArray(Engine& e, const std::string& p) {
  std::string path, arr;
  if (!ValueAndResult(e, p, path, arr)) return;
  std::vector<std::string> lines;
  files::ReadResult r = files::ReadFileLines(path, lines);
  if (r.status == files::ReadStatus::NoFile) {
    e.PutVariable(arr, kNoFile);
    return;
  }
  if (r.status == files::ReadStatus::Error) {
    e.PerformError(kReadError + std::string(std::strerror(r.error)));
    return;
  }
  auto put = [&](const std::string& name, const std::string& value) {
    e.PutVariable(name, value, true, "_n", arr);
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string row = arr + "_" + std::to_string(i + 1);
    std::vector<std::string> fields = files::ParseCsvLine(lines[i]);
    for (size_t j = 0; j < fields.size(); ++j) put(row + "_" + std::to_string(j), fields[j]);
    put(row + "_count", std::to_string(fields.size()));
  }
  put(arr + "_count", std::to_string(lines.size()));
  put(arr, "<array>");
}

// ---- path parts ----

// ExtractFileName>path,result
void vrExtractFileName(Engine& e, const std::string& p) {
  std::string path, result;
  if (ValueAndResult(e, p, path, result)) e.PutVariable(result, files::ExtractFileName(path));
}

// ExtractFilePath>path,result
void vrExtractFilePath(Engine& e, const std::string& p) {
  std::string path, result;
  if (ValueAndResult(e, p, path, result)) e.PutVariable(result, files::ExtractFileDir(path));
}

// ExtractFileExt>path,result
void vrExtractFileExt(Engine& e, const std::string& p) {
  std::string path, result;
  if (ValueAndResult(e, p, path, result)) e.PutVariable(result, files::ExtractFileExt(path));
}

}  // namespace

void RegisterFileHandlers(HandlerRegistry& r) {
  static const HandlerDef kHandlers[] = {
      // shell file operation
      {"vrCopyFile", vrCopyFile},
      {"vrMoveFile", vrMoveFile},
      {"vrRenameFile", vrRenameFile},
      {"vrDeleteFiles", vrDeleteFiles},
      // folders
      {"vrCreateDir", vrCreateDir},
      {"vrChangeDir", vrChangeDir},
      // information and lists
      {"CountFiles", CountFiles},
      {"GetFileSize", GetFileSize},
      {"GetFileDate", GetFileDate},
      {"GetFileTime", GetFileTime},
      {"vrGetFileList", vrGetFileList},
      {"vrGetOldestFile", vrGetOldestFile},
      {"vrGetNewestFile", vrGetNewestFile},
      // text files
      {"vrReadLn", vrReadLn},
      {"vrReadFile", vrReadFile},
      {"vrWriteLn", vrWriteLn},
      {"vrAppendFile", vrAppendFile},
      {"vrCSVFileToArray", vrCSVFileToArray},
      // path parts
      {"vrExtractFileName", vrExtractFileName},
      {"vrExtractFilePath", vrExtractFilePath},
      {"vrExtractFileExt", vrExtractFileExt},
  };
  r.Add(kHandlers);
}

}  // namespace tw
