// Handlers of the spreadsheet family: workbooks in LibreOffice Calc (through the Calc helper)
// and sheets read straight from workbook files.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "commands/families.h"
#include "commands/spreadsheet/calc_helper.h"
#include "commands/spreadsheet/sheet_reader.h"
#include "interp/engine.h"
#include "interp/family_state.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw {

namespace {

using spreadsheet::CalcAnswer;

// The run's workbooks: a script's reference is a position from 1 in `books`; an entry holds the
// helper's name for the workbook, empty once the workbook was closed or could not be opened.
struct SpreadsheetState : FamilyState {
  spreadsheet::CalcHelper calc;
  std::vector<std::string> books;

  void RunEnded(Engine&) override {
    calc.Stop();
    books.clear();
  }
};

SpreadsheetState& State(Engine& e) { return e.Family<SpreadsheetState>(); }

// The position in `books` a reference text names, -1 when it names no open workbook.
int64_t BookIndex(Engine& e, const std::string& refText) {
  int64_t ref = 0;
  if (!TryTextToInt64(std::string(TrimBlanks(refText)), ref)) return -1;
  SpreadsheetState& s = State(e);
  if (ref < 1 || ref > static_cast<int64_t>(s.books.size()) || s.books[static_cast<size_t>(ref - 1)].empty())
    return -1;
  return ref - 1;
}

// The helper's name of the workbook a reference text names, empty when it names none.
std::string Book(Engine& e, const std::string& refText) {
  const int64_t i = BookIndex(e, refText);
  return i < 0 ? std::string() : State(e).books[static_cast<size_t>(i)];
}

// Calc opens files by absolute name; the script's names are relative to its working folder.
std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return path;
  return std::string(buf) + "/" + path;
}

// Failures the commands do not report to the script still reach the log and standard error.
void Report(Engine& e, const char* command, const std::string& why) {
  const std::string text = std::string(command) + ": " + why;
  e.LogStep(text);
  std::fprintf(stderr, "tarnwick: %s\n", text.c_str());
}

std::vector<std::string> Fields(const std::string& params, size_t count) {
  std::vector<std::string> f = SplitPositional(params, count);
  f.resize(count);
  return f;
}

// A request on the referenced workbook whose failure is only reported (invalid references are
// ignored): save, sheets, rows, columns and macros.
void QuietRequest(Engine& e, const char* command, const std::string& refText, std::vector<std::string> request) {
  const std::string book = Book(e, refText);
  if (book.empty()) return;
  request.insert(request.begin() + 1, book);
  const CalcAnswer a = State(e).calc.Request(e, request);
  if (!a.ok) Report(e, command, a.error);
}

void CreateOrOpen(Engine& e, const std::string& params, bool create) {
  const char* command = create ? "XLCreate" : "XLOpen";
  std::vector<std::string> f = Fields(params, 3);
  const std::string file = e.GetVariable(f[0]);
  const std::string visible = e.GetVariable(f[1]);
  SpreadsheetState& s = State(e);
  s.books.emplace_back();
  const size_t index = s.books.size() - 1;
  const CalcAnswer a =
      s.calc.Request(e, {create ? "create" : "open", AbsolutePath(file), TrimBlanks(visible) == "1" ? "1" : "0"});
  if (a.ok && !a.fields.empty()) {
    s.books[index] = a.fields[0];
    e.PutVariable(f[2], std::to_string(index + 1));
    return;
  }
  Report(e, command, a.ok ? "no workbook" : a.error);
  // A failed create gives its number back; a failed open keeps it, cleared.
  if (create && index + 1 == s.books.size()) s.books.pop_back();
  e.PutVariable(f[2], "ERR");
}

// XLCreate>file name,visible flag,reference variable
void vrXlCreate(Engine& e, const std::string& p) { CreateOrOpen(e, p, true); }

// XLOpen>file name,visible flag,reference variable
void vrXLOpen(Engine& e, const std::string& p) { CreateOrOpen(e, p, false); }

// XLGetCell>reference,sheet,row,column,result
void vrXLGetCell(Engine& e, const std::string& p) {
  std::vector<std::string> f = Fields(p, 5);
  const std::string book = Book(e, e.GetVariable(f[0]));
  if (book.empty()) {
    e.PutVariable(f[4], "-1");
    return;
  }
  const CalcAnswer a =
      State(e).calc.Request(e, {"get", book, e.GetVariable(f[1]), e.GetVariable(f[2]), e.GetVariable(f[3])});
  if (!a.ok) {
    e.PutVariable(f[4], "ERR: " + a.error);
    return;
  }
  // Numbers come as their shortest exact text and are written the way the engine writes numbers.
  std::string value = a.fields.size() > 1 ? a.fields[1] : std::string();
  if (!a.fields.empty() && a.fields[0] == "N") value = FormatGeneral(std::strtod(value.c_str(), nullptr));
  e.PutVariable(f[4], value);
}

// XLSetCell>reference,sheet,row,column,value,result
void vrXLSetCell(Engine& e, const std::string& p) {
  std::vector<std::string> f = Fields(p, 6);
  const std::string book = Book(e, e.GetVariable(f[0]));
  if (book.empty()) {
    e.PutVariable(f[5], "-1");
    return;
  }
  const CalcAnswer a = State(e).calc.Request(
      e, {"set", book, e.GetVariable(f[1]), e.GetVariable(f[2]), e.GetVariable(f[3]), e.GetVariable(f[4])});
  e.PutVariable(f[5], a.ok ? "0" : "ERR: " + a.error);
}

// XLSave>reference,file name[,file format number]
void vrXLSave(Engine& e, const std::string& p) {
  std::vector<std::string> f = Fields(p, 3);
  QuietRequest(e, "XLSave", e.GetVariable(f[0]),
               {"save", AbsolutePath(e.GetVariable(f[1])), f[2].empty() ? "" : e.GetVariable(f[2])});
}

// XLQuit>reference: the workbook closes without saving and its reference becomes invalid.
void vrXLQuit(Engine& e, const std::string& p) {
  const int64_t index = BookIndex(e, e.GetVariable(p));
  if (index < 0) return;
  SpreadsheetState& s = State(e);
  const CalcAnswer a = s.calc.Request(e, {"close", s.books[static_cast<size_t>(index)]});
  if (!a.ok) Report(e, "XLQuit", a.error);
  s.books[static_cast<size_t>(index)].clear();
}

// XLAddSheet>reference,sheet name
void vrXLAddSheet(Engine& e, const std::string& p) {
  std::vector<std::string> f = Fields(p, 2);
  QuietRequest(e, "XLAddSheet", e.GetVariable(f[0]), {"addsheet", e.GetVariable(f[1])});
}

// XLDelSheet>reference,sheet
void vrXLDelSheet(Engine& e, const std::string& p) {
  std::vector<std::string> f = Fields(p, 2);
  QuietRequest(e, "XLDelSheet", e.GetVariable(f[0]), {"delsheet", e.GetVariable(f[1])});
}

// XLDelRow>reference,sheet,row
void vrXLDelRow(Engine& e, const std::string& p) {
  std::vector<std::string> f = Fields(p, 3);
  QuietRequest(e, "XLDelRow", e.GetVariable(f[0]), {"delrow", e.GetVariable(f[1]), e.GetVariable(f[2])});
}

// XLDelCol>reference,sheet,column
void vrXLDelCol(Engine& e, const std::string& p) {
  std::vector<std::string> f = Fields(p, 3);
  QuietRequest(e, "XLDelCol", e.GetVariable(f[0]), {"delcol", e.GetVariable(f[1]), e.GetVariable(f[2])});
}

// XLRun>reference,macro name
void vrXLRun(Engine& e, const std::string& p) {
  std::vector<std::string> f = Fields(p, 2);
  QuietRequest(e, "XLRun", e.GetVariable(f[0]), {"run", e.GetVariable(f[1])});
}

// XLGetSheetDims>reference,sheet,rows variable,columns variable
void vrXLGetSheetDims(Engine& e, const std::string& p) {
  std::vector<std::string> f = Fields(p, 4);
  const std::string refText = e.GetVariable(f[0]);
  const std::string book = Book(e, refText);
  if (book.empty()) {
    e.PerformError("ERR: no workbook with reference " + refText);
    return;
  }
  const CalcAnswer a = State(e).calc.Request(e, {"dims", book, e.GetVariable(f[1])});
  if (!a.ok || a.fields.size() < 2) {
    e.PerformError("ERR: " + (a.ok ? std::string("no answer") : a.error));
    return;
  }
  e.PutVariable(f[2], a.fields[0]);
  e.PutVariable(f[3], a.fields[1]);
}

// XRF>reference,sheet,range,number format: failures are raised to the dispatcher.
void vrXLSetRangeFormat(Engine& e, const std::string& p) {
  std::vector<std::string> f = Fields(p, 4);
  const std::string refText = e.GetVariable(f[0]);
  const std::string book = Book(e, refText);
  if (book.empty()) throw std::runtime_error("XRF: no workbook with reference " + refText);
  const CalcAnswer a =
      State(e).calc.Request(e, {"format", book, e.GetVariable(f[1]), e.GetVariable(f[2]), e.GetVariable(f[3])});
  if (!a.ok) throw std::runtime_error("XRF: " + a.error);
}

// XLSheetToArray>file,sheet name,array
void vrXLSFileToArray(Engine& e, const std::string& p) {
  std::vector<std::string> f = Fields(p, 3);
  const std::string file = e.GetVariable(f[0]);
  const std::string& arr = f[2];
  spreadsheet::SheetGrid grid = spreadsheet::ReadSheet(file, e.GetVariable(f[1]));
  switch (grid.status) {
    case spreadsheet::SheetReadStatus::NoFile: e.PutVariable(arr, "##NOFILE##"); return;
    case spreadsheet::SheetReadStatus::NoSheet: e.PutVariable(arr, "##NOSHEET##"); return;
    case spreadsheet::SheetReadStatus::Unreadable:
    case spreadsheet::SheetReadStatus::TooLarge:
      e.PerformError("XLSheetToArray: cannot read " + file + ": " + grid.error);
      return;
    case spreadsheet::SheetReadStatus::Ok: break;
  }
  auto put = [&](const std::string& name, const std::string& value) { e.PutVariable(name, value, true, "_n", arr); };
  e.vars().ReserveNewVariables(static_cast<size_t>(grid.rows * (grid.columns + 1) + 2));
  const std::string columns = std::to_string(grid.columns);
  std::string name;
  for (int64_t r = 0; r < grid.rows; ++r) {
    name = arr;
    name += '_';
    name += std::to_string(r + 1);
    name += '_';
    const size_t rowLength = name.size();
    for (int64_t c = 0; c < grid.columns; ++c) {
      name.resize(rowLength);
      name += std::to_string(c + 1);
      put(name, grid.At(r, c));
    }
    name.resize(rowLength);
    name += "count";
    put(name, columns);
  }
  put(arr + "_count", std::to_string(grid.rows));
  put(arr, "<array>");
}

}  // namespace

void RegisterSpreadsheetHandlers(HandlerRegistry& r) {
  static const HandlerDef defs[] = {
      {"vrXlCreate", vrXlCreate},
      {"vrXLOpen", vrXLOpen},
      {"vrXLGetCell", vrXLGetCell},
      {"vrXLSetCell", vrXLSetCell},
      {"vrXLSave", vrXLSave},
      {"vrXLQuit", vrXLQuit},
      {"vrXLAddSheet", vrXLAddSheet},
      {"vrXLDelSheet", vrXLDelSheet},
      {"vrXLDelRow", vrXLDelRow},
      {"vrXLDelCol", vrXLDelCol},
      {"vrXLRun", vrXLRun},
      {"vrXLGetSheetDims", vrXLGetSheetDims},
      {"vrXLSetRangeFormat", vrXLSetRangeFormat},
      {"vrXLSFileToArray", vrXLSFileToArray},
  };
  r.Add(defs);
}

}  // namespace tw
