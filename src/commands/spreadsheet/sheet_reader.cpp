// Reading one sheet of a workbook file: orcus for Office Open XML and OpenDocument, FreeXL for
// binary workbooks. Both feed the same list of cells, which becomes the grid.
#include "commands/spreadsheet/sheet_reader.h"

#include <freexl.h>
#include <locale.h>
#include <wctype.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <orcus/exception.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <string_view>

#include "commands/spreadsheet/xlsx_for_orcus.h"
#include "interp/locale_dates.h"
#include "interp/number_format.h"
#include "interp/text.h"

namespace tw::spreadsheet {

namespace {

namespace iface = orcus::spreadsheet::iface;
using orcus::spreadsheet::col_t;
using orcus::spreadsheet::row_t;

// One cell as read. A text from the workbook's shared list is kept as its index until the
// whole file is read, since a reader may meet a cell before the list.
struct ReadCell {
  // Both count from zero, so A1 is row 0, column 0; FillGrid passes over negative positions.
  int64_t row = 0;
  int64_t column = 0;
  bool shared = false;
  // Has a meaning only while `shared` is set; `text` is then empty and FillGrid fetches the
  // string.
  size_t sharedIndex = 0;
  std::string text;
  double number = std::nan("");  // the value of a number cell, for a date format to show
};

std::string BoolText(bool b) { return b ? "True" : "False"; }

// Midnight is taken as a date without a time, so 5 March 2024 at 00:00 gives "2024-03-05".
// Fractions of a second are cut off, not rounded: 59.9 shows as 59.
std::string DateTimeText(int year, int month, int day, int hour, int minute, double second) {
  char buf[64];
  if (hour == 0 && minute == 0 && second == 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                  static_cast<int>(second));
  return buf;
}

// A sheet name with its letters in lower case, beyond ASCII too ("Übersicht" as "übersicht").
std::string FoldedSheetName(std::string_view name) {
  // Created once and kept for the life of the process. Naming the locale here makes the folding
  // independent of the locale the program runs in; where it does not exist, only ASCII letters are
  // folded.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!utf8) return LowerAscii(name);
  std::string out;
  for (size_t i = 0; i < name.size();) {
    uint32_t cp = 0;
    const size_t length = DecodeUtf8(name, i, cp);
    if (length == 0) {  // not UTF-8: the byte as it is
      out += name[i++];
      continue;
    }
    i += length;
    AppendUtf8(out, static_cast<uint32_t>(towlower_l(static_cast<wint_t>(cp), utf8)));
  }
  return out;
}

bool SameSheetName(std::string_view a, std::string_view b) { return FoldedSheetName(a) == FoldedSheetName(b); }

// Whether a number format shows a date or a time: the built-in ones that do, or a code with a
// day, month, year, hour or second letter outside quotes, brackets and escapes.
bool IsDateFormat(size_t id, const std::string& code) {
  // A workbook need not store the code of a built-in format, so these identifiers decide by
  // themselves, whatever `code` holds.
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58)) return true;
  if (code.empty() || EqualsNoCase(code, "General")) return false;
  // Quoted text and bracketed parts are stepped over, so the d in 0.00" days" or in [Red]0 does
  // not count, while yyyy-mm-dd is recognised at its first letter.
  bool quoted = false, bracket = false;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (quoted) {
      quoted = c != '"';
    } else if (bracket) {
      bracket = c != ']';
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[') {
      bracket = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is shown as it is
    } else if (std::strchr("dDmMyYhHsS", c)) {
      return true;
    }
  }
  return false;
}

// A serial day number (days and fractions after `origin`, as workbooks count) as the date
// commands write dates: "YYYY-MM-DD", with " HH:MM:SS" when it holds a time; the number as it
// is when the date falls outside the years 1 to 9999.
std::string SerialDateText(double serial, int originYear, int originMonth, int originDay) {
  // The bound comes before the multiplication: 1e7 days are 8.64e11 seconds, which fits the
  // integer, while a huge or infinite value could not be converted.
  if (!std::isfinite(serial) || std::fabs(serial) > 1e7) return FormatGeneral(serial);
  // Rounding to whole seconds before splitting off the day lets a value just short of midnight
  // move to the next day instead of showing 60 seconds. From the origin 1899-12-30, 45356.75 gives
  // 45356 days and 64800 seconds, written as "2024-03-05 18:00:00".
  int64_t seconds = std::llround(serial * 86400.0);
  int64_t days = seconds / 86400;
  seconds -= days * 86400;
  // Division rounds toward zero, so a serial before the origin leaves negative seconds. For -0.25
  // that is day 0 and -21600 seconds, which becomes day -1 and 64800 seconds: 18:00 on the day
  // before the origin.
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  std::tm date{};
  if (!TmFromDayNumber(DayNumberOfDate(originYear, originMonth, originDay) + days, date)) return FormatGeneral(serial);
  return DateTimeText(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday, static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<double>(seconds % 60));
}

// Receives the workbook's shared texts. The index returned for an entry is its place in `list`,
// the same number Sheet::set_string later gets for a cell. Formatted texts arrive in segments,
// which are joined into one plain entry with their formatting dropped.
class SharedStrings : public iface::import_shared_strings {
 public:
  std::deque<std::string> list;  // a deque: growing it never copies what was read

  size_t append(std::string_view s) override {
    list.emplace_back(s);
    return list.size() - 1;
  }
  // Equal texts are not merged, because cells refer to entries by position and a merged one would
  // shift those after it.
  size_t add(std::string_view s) override { return append(s); }
  void set_segment_font(size_t) override {}
  void set_segment_bold(bool) override {}
  void set_segment_italic(bool) override {}
  void set_segment_font_name(std::string_view) override {}
  void set_segment_font_size(double) override {}
  void set_segment_font_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t,
                              orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t) override {}
  void append_segment(std::string_view s) override { m_segments.append(s); }
  size_t commit_segments() override {
    list.push_back(std::move(m_segments));
    // A moved-from string has no guaranteed content, so it is emptied before the next text's
    // segments are appended.
    m_segments.clear();
    return list.size() - 1;
  }

 private:
  std::string m_segments;
};

// Sheet holds a Formula by value and Formula refers back to its Sheet, so Formula comes first and
// its commit is defined after Sheet.
class Sheet;

// Formula cells: only the result the workbook stored is kept.
class Formula : public iface::import_formula {
 public:
  explicit Formula(Sheet& sheet) : m_sheet(sheet) {}
  // A sheet reuses one Formula object for its formula cells, so the flag is cleared here;
  // otherwise a cell without a stored result would take over the previous one's.
  void set_position(row_t row, col_t col) override {
    m_row = row;
    m_col = col;
    m_hasResult = false;
  }
  void set_formula(orcus::spreadsheet::formula_grammar_t, std::string_view) override {}
  void set_shared_formula_index(size_t) override {}
  void set_result_string(std::string_view value) override { Result(std::string(value)); }
  // A writer that never calculated the workbook (openpyxl) stores an empty result, which
  // liborcus hands over as not-a-number: the cell has no value.
  void set_result_value(double value) override {
    if (std::isnan(value)) m_hasResult = false;
    else Result(FormatGeneral(value));
  }
  void set_result_bool(bool value) override { Result(BoolText(value)); }
  void set_result_empty() override { m_hasResult = false; }
  void commit() override;

 private:
  void Result(std::string text) {
    m_result = std::move(text);
    m_hasResult = true;
  }
  Sheet& m_sheet;
  row_t m_row = 0;
  col_t m_col = 0;
  bool m_hasResult = false;
  std::string m_result;
};

// Collects the cells of one sheet as the reader reports them. A sheet that is not wanted accepts
// the same calls but stores nothing, so the reader can go through the whole workbook without the
// other sheets using memory for their cells.
class Sheet : public iface::import_sheet {
 public:
  Sheet(std::string name, bool wanted) : name(std::move(name)), m_wanted(wanted), m_formula(*this) {}

  const std::string name;
  // In the order of reading; when two entries have the same position, FillGrid lets the later one
  // win.
  std::deque<ReadCell> cells;

  void Put(row_t row, col_t col, std::string text) {
    if (m_wanted) cells.push_back(ReadCell{row, col, false, 0, std::move(text)});
  }

  iface::import_formula* get_formula() override { return &m_formula; }
  void set_auto(row_t row, col_t col, std::string_view s) override { Put(row, col, std::string(s)); }
  void set_string(row_t row, col_t col, orcus::spreadsheet::string_id_t sindex) override {
    if (m_wanted) cells.push_back(ReadCell{row, col, true, sindex, {}});
  }
  void set_value(row_t row, col_t col, double value) override {
    Put(row, col, FormatGeneral(value));
    // The last cell is the one Put has just added. The check must match the one in Put, since an
    // unwanted sheet has no last cell.
    if (m_wanted) cells.back().number = value;
  }
  void set_bool(row_t row, col_t col, bool value) override { Put(row, col, BoolText(value)); }
  // The text is final here: `number` stays not-a-number, so ShowDates leaves the cell alone.
  void set_date_time(row_t row, col_t col, int year, int month, int day, int hour, int minute,
                     double second) override {
    Put(row, col, DateTimeText(year, month, day, hour, minute, second));
  }
  void set_format(row_t row, col_t col, size_t xf) override {
    // Kept apart from the cells, so it does not matter whether a cell's format or its value is
    // reported first; ShowDates brings the two together by position.
    if (m_wanted) formats[{row, col}] = xf;
  }
  std::map<std::pair<int64_t, int64_t>, size_t> formats;  // the cells' format (xf) indexes
  void set_format(row_t, col_t, row_t, col_t, size_t) override {}
  // Repeats a cell in the `rangeSize` rows below it: a source in row 4 with a size of 3 fills rows
  // 5, 6 and 7. The search runs backwards, so it finds the latest entry for that position. A
  // source without a stored cell fills nothing.
  void fill_down_cells(row_t srcRow, col_t srcCol, row_t rangeSize) override {
    if (!m_wanted) return;
    for (size_t i = cells.size(); i-- > 0;) {
      if (cells[i].row != srcRow || cells[i].column != srcCol) continue;
      const ReadCell source = cells[i];
      for (row_t r = 1; r <= rangeSize; ++r) {
        ReadCell copy = source;
        copy.row = srcRow + r;
        cells.push_back(std::move(copy));
      }
      return;
    }
  }
  // The sheet size of Office Open XML, told to the reader as the limit for positions. It reserves
  // no memory; FillGrid bounds the grid by itself.
  orcus::spreadsheet::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

 private:
  bool m_wanted;
  Formula m_formula;
};

// A formula without a stored result adds no cell, so its place in the grid stays an empty text.
void Formula::commit() {
  if (m_hasResult) m_sheet.Put(m_row, m_col, std::move(m_result));
}

// Cell addresses in A1 notation ("B3", "$B$3", "A1:C4"), as the workbook's sheet parts name
// their cells and used ranges.
class A1Resolver : public iface::import_reference_resolver {
 public:
  // Reads an optional $, letters, an optional $ and digits, and returns positions counted from
  // zero: "$B$3" becomes row 2, column 1.
  orcus::spreadsheet::src_address_t resolve_address(std::string_view text) override {
    orcus::spreadsheet::src_address_t a{0, 0, 0};
    size_t i = 0;
    if (i < text.size() && text[i] == '$') ++i;
    int64_t column = 0;
    // The letters are digits of base 26 with A as 1, so "AB" is 1 * 26 + 2 = 28, index 27 after
    // the subtraction below. The cap keeps a long run of letters from overflowing the number; the
    // row has one for the same reason.
    for (; i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])); ++i)
      column = std::min<int64_t>(column * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1), 1 << 20);
    if (i < text.size() && text[i] == '$') ++i;
    int64_t row = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
      row = std::min<int64_t>(row * 10 + (text[i] - '0'), 1 << 24);
    // A missing column, a missing or zero row and any leftover character are refused, so "B", "3",
    // "A0" and "B3x" all throw.
    if (column == 0 || row == 0 || i != text.size())
      throw orcus::general_error("not a cell address: " + std::string(text));
    a.row = static_cast<row_t>(row - 1);
    a.column = static_cast<col_t>(column - 1);
    return a;
  }
  // A single address gives a range whose two ends are the same cell. An end that is not a full
  // address throws, as in "A:C".
  orcus::spreadsheet::src_range_t resolve_range(std::string_view text) override {
    const size_t colon = text.find(':');
    orcus::spreadsheet::src_range_t r;
    r.first = resolve_address(text.substr(0, colon));
    r.last = colon == std::string_view::npos ? r.first : resolve_address(text.substr(colon + 1));
    return r;
  }
};

// Readers hand over styles whether or not anyone needs them; cells are read without them.
class Styles : public iface::import_styles {
 public:
  using border_direction_t = orcus::spreadsheet::border_direction_t;
  using border_style_t = orcus::spreadsheet::border_style_t;
  using color_elem_t = orcus::spreadsheet::color_elem_t;
  using fill_pattern_t = orcus::spreadsheet::fill_pattern_t;
  using hor_alignment_t = orcus::spreadsheet::hor_alignment_t;
  using strikethrough_style_t = orcus::spreadsheet::strikethrough_style_t;
  using strikethrough_text_t = orcus::spreadsheet::strikethrough_text_t;
  using strikethrough_type_t = orcus::spreadsheet::strikethrough_type_t;
  using strikethrough_width_t = orcus::spreadsheet::strikethrough_width_t;
  using underline_mode_t = orcus::spreadsheet::underline_mode_t;
  using underline_t = orcus::spreadsheet::underline_t;
  using underline_type_t = orcus::spreadsheet::underline_type_t;
  using underline_width_t = orcus::spreadsheet::underline_width_t;
  using ver_alignment_t = orcus::spreadsheet::ver_alignment_t;
  void set_font_count(size_t) override {}
  void set_font_bold(bool) override {}
  void set_font_italic(bool) override {}
  void set_font_name(std::string_view) override {}
  void set_font_size(double) override {}
  void set_font_underline(underline_t) override {}
  void set_font_underline_width(underline_width_t) override {}
  void set_font_underline_mode(underline_mode_t) override {}
  void set_font_underline_type(underline_type_t) override {}
  void set_font_underline_color(color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
  void set_font_color(color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
  void set_strikethrough_style(strikethrough_style_t) override {}
  void set_strikethrough_type(strikethrough_type_t) override {}
  void set_strikethrough_width(strikethrough_width_t) override {}
  void set_strikethrough_text(strikethrough_text_t) override {}
  // Nothing looks up fonts, fills, borders or protection later, so their commits can return the
  // same index.
  size_t commit_font() override { return 0; }
  void set_fill_count(size_t) override {}
  void set_fill_pattern_type(fill_pattern_t) override {}
  void set_fill_fg_color(color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
  void set_fill_bg_color(color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
  size_t commit_fill() override { return 0; }
  void set_border_count(size_t) override {}
  void set_border_style(border_direction_t, border_style_t) override {}
  void set_border_color(border_direction_t, color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
  void set_border_width(border_direction_t, double, orcus::length_unit_t) override {}
  size_t commit_border() override { return 0; }
  void set_cell_hidden(bool) override {}
  void set_cell_locked(bool) override {}
  void set_cell_print_content(bool) override {}
  void set_cell_formula_hidden(bool) override {}
  size_t commit_cell_protection() override { return 0; }
  void set_number_format_count(size_t) override {}
  void set_number_format_identifier(size_t id) override { m_formatId = id; }
  void set_number_format_code(std::string_view code) override { m_formatCode = std::string(code); }
  // Stored under the workbook's own identifier, not a running position, because cell formats name
  // their number format by that identifier.
  size_t commit_number_format() override {
    codes[m_formatId] = std::move(m_formatCode);
    m_formatCode.clear();
    return m_formatId;
  }
  void set_cell_xf_count(size_t) override {}
  void set_cell_style_xf_count(size_t) override {}
  void set_dxf_count(size_t) override {}
  void set_xf_font(size_t) override {}
  void set_xf_fill(size_t) override {}
  void set_xf_border(size_t) override {}
  void set_xf_protection(size_t) override {}
  void set_xf_number_format(size_t id) override { m_xfFormat = id; }
  void set_xf_style_xf(size_t) override {}
  void set_xf_apply_alignment(bool) override {}
  void set_xf_horizontal_alignment(hor_alignment_t) override {}
  void set_xf_vertical_alignment(ver_alignment_t) override {}
  // The returned index must be the entry's position, since Sheet::set_format receives it as `xf`.
  // The reset gives a following format that names no number format identifier 0, not its
  // predecessor's.
  size_t commit_cell_xf() override {
    xfFormats.push_back(m_xfFormat);
    m_xfFormat = 0;
    return xfFormats.size() - 1;
  }
  // Style formats come through the same setters as cell formats. Adding them to `xfFormats` would
  // shift the indexes the cells use, so only the pending identifier is dropped.
  size_t commit_cell_style_xf() override {
    m_xfFormat = 0;
    return 0;
  }
  size_t commit_dxf() override { return 0; }
  void set_cell_style_count(size_t) override {}
  void set_cell_style_name(std::string_view) override {}
  void set_cell_style_xf(size_t) override {}
  void set_cell_style_builtin(size_t) override {}
  void set_cell_style_parent_name(std::string_view) override {}
  size_t commit_cell_style() override { return 0; }

  // Whether cells of format (xf) `xf` show dates or times.
  bool ShowsDate(size_t xf) const {
    // An index without a recorded format counts as no date, so the cell keeps its number.
    if (xf >= xfFormats.size()) return false;
    auto code = codes.find(xfFormats[xf]);
    // Without a code of the workbook's own, the identifier decides alone.
    return IsDateFormat(xfFormats[xf], code == codes.end() ? std::string() : code->second);
  }

  std::map<size_t, std::string> codes;  // the workbook's own number formats by identifier
  std::vector<size_t> xfFormats;        // the number format of each cell format

 private:
  size_t m_formatId = 0;
  std::string m_formatCode;
  size_t m_xfFormat = 0;
};

// Readers hand over the workbook's settings whether or not anyone needs them.
class GlobalSettings : public iface::import_global_settings {
 public:
  void set_origin_date(int year, int month, int day) override {
    originYear = year;
    originMonth = month;
    originDay = day;
  }
  // Used until the workbook sets another origin. With this one serial 2 is 1900-01-01 and serial
  // 61 is 1900-03-01.
  int originYear = 1899, originMonth = 12, originDay = 30;
  // Kept only to be handed back to the reader, as formulas themselves are not stored.
  void set_default_formula_grammar(orcus::spreadsheet::formula_grammar_t g) override { m_grammar = g; }
  orcus::spreadsheet::formula_grammar_t get_default_formula_grammar() const override { return m_grammar; }
  void set_character_set(orcus::character_set_t) override {}

 private:
  orcus::spreadsheet::formula_grammar_t m_grammar = orcus::spreadsheet::formula_grammar_t::unknown;
};

// The object an orcus reader reports to: it hands out the receivers for texts, styles, settings
// and sheets, and owns them all. After the read, ReadWithOrcus takes the result in a fixed order:
// Wanted finds the sheet, ShowDates rewrites its date cells, and FillGrid lays them out with the
// texts in `strings`.
class Factory : public iface::import_factory {
 public:
  explicit Factory(std::string wanted) : m_wanted(std::move(wanted)) {}

  SharedStrings strings;
  // Held by pointer because the reader keeps the addresses returned by append_sheet and each
  // Formula refers to its Sheet; neither may move when the vector grows.
  std::vector<std::unique_ptr<Sheet>> sheets;

  iface::import_shared_strings* get_shared_strings() override { return &strings; }
  iface::import_global_settings* get_global_settings() override { return &m_settings; }
  iface::import_styles* get_styles() override { return &m_styles; }
  iface::import_reference_resolver* get_reference_resolver(orcus::spreadsheet::formula_ref_context_t) override {
    return &m_resolver;
  }
  iface::import_sheet* append_sheet(orcus::spreadsheet::sheet_t, std::string_view name) override {
    // Only the first sheet of the wanted name collects cells.
    const bool wanted = !m_found && SameSheetName(name, m_wanted);
    // Once set, a later sheet whose name differs only in case collects nothing.
    m_found = m_found || wanted;
    sheets.push_back(std::make_unique<Sheet>(std::string(name), wanted));
    return sheets.back().get();
  }
  // Compares the exact name, unlike Wanted, because the reader asks for a name it has itself
  // passed to append_sheet.
  iface::import_sheet* get_sheet(std::string_view name) override {
    for (auto& s : sheets)
      if (s->name == name) return s.get();
    return nullptr;
  }
  iface::import_sheet* get_sheet(orcus::spreadsheet::sheet_t index) override {
    return index >= 0 && static_cast<size_t>(index) < sheets.size() ? sheets[index].get() : nullptr;
  }
  void finalize() override {}

  // Goes through the sheets in the order they were added with the comparison append_sheet used, so
  // it returns the very sheet that collected the cells.
  Sheet* Wanted() {
    for (auto& s : sheets)
      if (SameSheetName(s->name, m_wanted)) return s.get();
    return nullptr;
  }

  // Number cells whose format shows a date or a time read as the date commands write dates.
  void ShowDates(Sheet& sheet) const {
    // Has to run after the whole read, when the number formats and the origin date are known, and
    // before FillGrid, which moves the texts out.
    if (sheet.formats.empty()) return;
    for (ReadCell& c : sheet.cells) {
      // Only cells from Sheet::set_value and copies of them carry a number; texts and truth values
      // are passed over.
      if (std::isnan(c.number)) continue;
      auto f = sheet.formats.find({c.row, c.column});
      if (f != sheet.formats.end() && m_styles.ShowsDate(f->second))
        c.text = SerialDateText(c.number, m_settings.originYear, m_settings.originMonth, m_settings.originDay);
    }
  }

 private:
  std::string m_wanted;
  bool m_found = false;
  A1Resolver m_resolver;
  GlobalSettings m_settings;
  Styles m_styles;
};

// Lays the cells out from A1 to one row and one column beyond the last used cell.
// The reader's own idea of the used size counts as well (`usedRows`, `usedColumns`).
void FillGrid(SheetGrid& grid, std::deque<ReadCell>& cells, const std::deque<std::string>* shared,
              int64_t usedRows = 0, int64_t usedColumns = 0) {
  // Positions count from zero, so the used size is the largest one plus 1. With C5 as the last
  // cell (row 4, column 2) 5 rows and 3 columns are used, and the grid gets 6 by 4.
  for (const ReadCell& c : cells) {
    if (c.row < 0 || c.column < 0) continue;
    usedRows = std::max(usedRows, c.row + 1);
    usedColumns = std::max(usedColumns, c.column + 1);
  }
  grid.rows = usedRows + 1;
  grid.columns = usedColumns + 1;
  // Checked before anything is allocated, since a single cell far out makes the whole rectangle
  // count. The size goes back to zero so that it agrees with the empty cell list.
  if (grid.rows * grid.columns > kMaxSheetCells) {
    grid.status = SheetReadStatus::TooLarge;
    grid.error = "the sheet's used range (" + std::to_string(usedRows) + " rows, " +
                 std::to_string(usedColumns) + " columns) is larger than " +
                 std::to_string(kMaxSheetCells) + " cells";
    grid.rows = grid.columns = 0;
    return;
  }
  grid.cells.assign(static_cast<size_t>(grid.rows * grid.columns), std::string());
  for (ReadCell& c : cells) {
    if (c.row < 0 || c.column < 0) continue;
    // The grid is stored row by row: with 4 columns, row 2 and column 1 is slot 2 * 4 + 1 = 9.
    // Slots no cell refers to remain empty texts.
    std::string& slot = grid.cells[static_cast<size_t>(c.row * grid.columns + c.column)];
    // A cell's own text can be moved, but a shared one is copied because other cells may refer to
    // it. An index beyond the list, or no list at all, leaves the slot empty.
    if (!c.shared)
      slot = std::move(c.text);
    else if (shared && c.sharedIndex < shared->size())
      slot = (*shared)[c.sharedIndex];
    else
      slot.clear();
  }
}

// A workbook liborcus 0.17 cannot read whole (absolute part names, inline strings; see
// xlsx_for_orcus.h) is read from a rewritten copy, held in memory, at most this large unpacked.
constexpr size_t kMaxRewrittenBytes = size_t{512} << 20;

// Reads the file through a Factory and turns the outcome into a status. Exceptions derived from
// std::exception end here as Unreadable, also those A1Resolver throws if the reader lets them
// through.
SheetGrid ReadWithOrcus(const std::string& path, const std::string& sheetName, bool openDocument) {
  SheetGrid grid;
  Factory factory(sheetName);
  try {
    if (openDocument) {
      orcus::orcus_ods reader(&factory);
      reader.read_file(path);
    } else {
      orcus::orcus_xlsx reader(&factory);
      // The rewritten copy stays alive until the reader has finished with it; when there is none,
      // the file itself is read.
      if (std::optional<std::string> relative = XlsxForOrcus(path, kMaxRewrittenBytes))
        reader.read_stream(*relative);
      else
        reader.read_file(path);
    }
  } catch (const std::exception& ex) {
    grid.status = SheetReadStatus::Unreadable;
    // An exception may carry an empty message, and the caller should still get a reason.
    grid.error = *ex.what() ? ex.what() : "not a readable workbook";
    return grid;
  }
  Sheet* sheet = factory.Wanted();
  if (!sheet) {
    grid.status = SheetReadStatus::NoSheet;
    return grid;
  }
  // Office Open XML commonly stores a date as a number that only its format marks as a date.
  // OpenDocument has a date type of its own, which arrives through set_date_time.
  if (!openDocument) factory.ShowDates(*sheet);
  FillGrid(grid, sheet->cells, &factory.strings.list);
  return grid;
}

SheetGrid ReadWithFreeXl(const std::string& path, const std::string& sheetName) {
  SheetGrid grid;
  const void* handle = nullptr;
  // Refers to `handle` itself and not to its value, so it sees what freexl_open stores there later
  // and closes it on every return below.
  struct Closer {
    const void*& h;
    ~Closer() {
      if (h) freexl_close(h);
    }
  } closer{handle};
  const int opened = freexl_open(path.c_str(), &handle);
  if (opened != FREEXL_OK) {
    grid.status = SheetReadStatus::Unreadable;
    grid.error = "not a readable binary workbook (error " + std::to_string(opened) + ")";
    return grid;
  }
  unsigned int count = 0;
  // If this fails, `count` stays 0, the search finds nothing and the result is NoSheet.
  freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
  int found = -1;
  // FreeXL takes the sheet index as a 16-bit number, so the search ends before the cast could wrap
  // round. It also ends at the first match, as in the orcus path.
  for (unsigned int i = 0; i < count && i <= 0xFFFF && found < 0; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) == FREEXL_OK && name &&
        SameSheetName(name, sheetName))
      found = static_cast<int>(i);
  }
  if (found < 0 || freexl_select_active_worksheet(handle, static_cast<unsigned short>(found)) != FREEXL_OK) {
    grid.status = SheetReadStatus::NoSheet;
    return grid;
  }
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
    grid.status = SheetReadStatus::Unreadable;
    grid.error = "the sheet's size cannot be read";
    return grid;
  }
  std::deque<ReadCell> cells;
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned int c = 0; c < columns; ++c) {
      FreeXL_CellValue v;
      // A cell that cannot be read is left out and shows as empty; it does not fail the sheet.
      if (freexl_get_cell_value(handle, r, static_cast<unsigned short>(c), &v) != FREEXL_OK) continue;
      std::string text;
      switch (v.type) {
        case FREEXL_CELL_INT: text = std::to_string(v.value.int_value); break;
        case FREEXL_CELL_DOUBLE: text = FormatGeneral(v.value.double_value); break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        // FreeXL delivers dates and times as text, so they share the text branch; a null pointer
        // becomes an empty text.
        case FREEXL_CELL_TIME: text = v.value.text_value ? v.value.text_value : ""; break;
        // Continues the column loop, so empty cells and other types add nothing to the list.
        default: continue;
      }
      cells.push_back(ReadCell{r, c, false, 0, std::move(text)});
    }
  }
  // The dimensions are passed on so that rows and columns FreeXL reports as used count even when
  // their cells are empty. The texts are already resolved, so there is no shared list.
  FillGrid(grid, cells, nullptr, rows, columns);
  return grid;
}

}  // namespace

// Checks the file first, then picks the reader by the extension alone, without looking at the
// content. A missing path and anything but a regular file, such as a folder, give NoFile, so
// Unreadable is left for files that exist but cannot be read as a workbook.
SheetGrid ReadSheet(const std::string& path, const std::string& sheetName) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SheetGrid grid;
    grid.status = SheetReadStatus::NoFile;
    return grid;
  }
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "/data.v2/book" has no extension. Lower case
  // makes "Book.XLSX" count as .xlsx.
  const std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                              ? std::string()
                              : LowerAscii(path.substr(dot));
  if (ext == ".xlsx" || ext == ".xlsm") return ReadWithOrcus(path, sheetName, false);
  if (ext == ".ods") return ReadWithOrcus(path, sheetName, true);
  // Any other extension, or none, goes to FreeXL, which answers with Unreadable when it cannot
  // open the file.
  return ReadWithFreeXl(path, sheetName);
}

}  // namespace tw::spreadsheet
