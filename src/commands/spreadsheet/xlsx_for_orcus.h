// Workbook archives rewritten into the form liborcus 0.17's xlsx reader reads whole. Writers
// such as python's openpyxl name parts by absolute names ("/xl/workbook.xml"), which liborcus
// does not follow, and keep texts in the cells (inline strings), which it reads as empty; the
// rewrite makes the names relative and moves such texts into the shared strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::spreadsheet {

// `target` as seen from the part folder `fromFolder` ("" for the archive's root, "xl" for
// "xl/workbook.xml"): "/xl/worksheets/sheet1.xml" from "xl" is "worksheets/sheet1.xml", from
// "xl/worksheets" "../worksheets/sheet1.xml". Targets that are not absolute stay as they are.
std::string RelativeTarget(std::string_view fromFolder, std::string_view target);

// The text of a relationships part ("<folder>/_rels/<part>.rels") with every absolute Target
// made relative to the folder of the part it belongs to.
std::string RelativeRelationships(std::string_view relsName, std::string_view text);

// A worksheet part with every inline-string cell (t="inlineStr" holding <is>...</is>) turned
// into a shared-string cell: its text is appended to `shared` (the inside of an <si>), and the
// cell refers to it as number `firstIndex` plus its place in `shared`.
std::string SharedInlineStrings(std::string_view sheet, size_t firstIndex, std::vector<std::string>& shared);

// When the xlsx archive at `path` needs either rewrite: the whole archive again, in memory, with
// every entry stored uncompressed. Nothing when it needs none, or when it cannot be read or is
// larger than `maxBytes` unpacked.
std::optional<std::string> XlsxForOrcus(const std::string& path, size_t maxBytes);

}  // namespace tw::spreadsheet
