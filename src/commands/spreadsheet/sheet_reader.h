// Reading one sheet of a workbook file into a grid of cell texts, without the spreadsheet program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw::spreadsheet {

enum class SheetReadStatus { Ok, NoFile, NoSheet, Unreadable, TooLarge };

// The sheet's cells from A1 to one row and one column beyond the last used cell: every row has
// `columns` texts (empty for empty cells).
struct SheetGrid {
  SheetReadStatus status = SheetReadStatus::Ok;
  std::string error;  // why the file could not be read (Unreadable, TooLarge)
  int64_t rows = 0;
  int64_t columns = 0;
  std::vector<std::string> cells;  // row by row

  const std::string& At(int64_t row, int64_t column) const { return cells[row * columns + column]; }
};

// Grids larger than this many cells are refused rather than filling memory with empty texts.
constexpr int64_t kMaxSheetCells = 4'000'000;

// ".xlsx"/".xlsm" and ".ods" (any case) are read as Office Open XML and OpenDocument
// workbooks, anything else as a binary (BIFF) workbook. Booleans read as "True"/"False",
// numbers as the engine writes numbers, dates of binary workbooks as their reader gives them,
// formulas as their stored results.
SheetGrid ReadSheet(const std::string& path, const std::string& sheetName);

}  // namespace tw::spreadsheet
