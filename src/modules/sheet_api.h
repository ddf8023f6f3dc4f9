// The sheet-file library (libtarnwick_sheet.so): workbooks read in process with liborcus and FreeXL.
#pragma once

#include <string>

#include "commands/spreadsheet/sheet_reader.h"

namespace tw::modules {

struct SheetApi {
  // spreadsheet::ReadSheet, with the script's decimal and thousands separators for the texts of
  // numbers.
  spreadsheet::SheetGrid (*readSheet)(const std::string& path, const std::string& sheetName, char decimal,
                                      char thousand);
};

}  // namespace tw::modules
