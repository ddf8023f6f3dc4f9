// libtarnwick_sheet.so: the sheet-file reader behind its table.
#include "interp/number_format.h"
#include "modules/module_side_host.h"
#include "modules/sheet_api.h"

namespace tw::modules {

namespace {

spreadsheet::SheetGrid ReadSheet(const std::string& path, const std::string& sheetName, char decimal, char thousand) {
  // Both separators are set on every call and before the read, so a script that changes them
  // between two reads gets the new ones in the second.
  NumberFormat::set_decimal(decimal);
  NumberFormat::set_thousand(thousand);
  return spreadsheet::ReadSheet(path, sheetName);
}

const SheetApi kSheet{&ReadSheet};

}  // namespace

TARNWICK_MODULE_ENTRY(SheetApi, kSheet)

}  // namespace tw::modules
