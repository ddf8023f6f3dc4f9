// The engine's side of the sheet-file reader: loads libtarnwick_sheet.so on the first read.
#include "commands/spreadsheet/sheet_reader.h"
#include "interp/number_format.h"
#include "modules/module_loader.h"
#include "modules/sheet_api.h"

namespace tw::spreadsheet {

SheetGrid ReadSheet(const std::string& path, const std::string& sheetName) {
  std::string error;
  auto api = static_cast<const modules::SheetApi*>(modules::LoadModule("sheet", sizeof(modules::SheetApi), error));
  if (!api) {
    SheetGrid grid;
    grid.status = SheetReadStatus::Unreadable;
    grid.error = "sheet files cannot be read here: " + error;
    return grid;
  }
  return api->readSheet(path, sheetName, NumberFormat::decimal(), NumberFormat::thousand());
}

}  // namespace tw::spreadsheet
