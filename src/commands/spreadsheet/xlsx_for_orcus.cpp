// Workbook archives rewritten for liborcus: relative part names, inline strings shared; the
// archive written again as a zip of stored entries.
#include "commands/spreadsheet/xlsx_for_orcus.h"

#include <zlib.h>

#include <cstdint>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <vector>

namespace tw::spreadsheet {

namespace {

// Cuts a part name at its slashes and drops empty pieces, so "/xl//worksheets/" gives "xl" and
// "worksheets". The pieces are views into the caller's text and last only as long as it does.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    std::string_view piece = path.substr(0, slash);
    if (!piece.empty()) out.push_back(piece);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

// Zip fields are little-endian: the low byte goes first, and bits above the sixteenth are dropped.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

// Only a target with a leading slash is rewritten; others, web addresses included, come back
// unchanged. From "xl/worksheets", "/xl/drawings/drawing1.xml" shares one segment, so one "../"
// leaves "worksheets" and the result is "../drawings/drawing1.xml".
std::string RelativeTarget(std::string_view fromFolder, std::string_view target) {
  if (target.empty() || target.front() != '/') return std::string(target);
  const std::vector<std::string_view> from = Segments(fromFolder), to = Segments(target);
  size_t common = 0;
  // The last segment of the target is the part itself, never a folder to share.
  while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
  std::string out;
  for (size_t i = common; i < from.size(); ++i) out += "../";
  for (size_t i = common; i < to.size(); ++i) {
    if (i > common) out += '/';
    out += to[i];
  }
  return out;
}

std::string RelativeRelationships(std::string_view relsName, std::string_view text) {
  // "<folder>/_rels/<part>.rels" belongs to "<folder>/<part>"; "_rels/.rels" to the root.
  std::string_view folder;
  const size_t rels = relsName.rfind("_rels/");
  // For "xl/_rels/workbook.xml.rels" the match is at 3, and cutting one character earlier also
  // drops the slash, leaving "xl". A match at 0 keeps the folder empty, which means the archive
  // root.
  if (rels != std::string_view::npos && rels > 0) folder = relsName.substr(0, rels - 1);
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  for (;;) {
    // The equals sign in the search text keeps TargetMode attributes from matching.
    const size_t found = text.find("Target=", at);
    if (found == std::string_view::npos || found + 8 > text.size()) break;
    const char quote = text[found + 7];
    const size_t open = found + 8;
    const size_t close = (quote == '"' || quote == '\'') ? text.find(quote, open) : std::string_view::npos;
    // A value without quotes or without its closing quote ends the rewriting; the remaining text
    // is copied as it stands.
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    out += RelativeTarget(folder, text.substr(open, close - open));
    // Resuming on the closing quote lets the next append copy it.
    at = close;
  }
  out.append(text.substr(at));
  return out;
}

// Turns inline string cells into shared string cells and appends their contents to `shared`. The
// list carries over from sheet to sheet, so an index stays unique across the workbook as long as
// each call gets the same `firstIndex`. Equal texts are not merged.
std::string SharedInlineStrings(std::string_view sheet, size_t firstIndex, std::vector<std::string>& shared) {
  constexpr std::string_view kInline = "t=\"inlineStr\"";
  std::string out;
  out.reserve(sheet.size());
  size_t at = 0;
  for (;;) {
    const size_t type = sheet.find(kInline, at);
    if (type == std::string_view::npos) break;
    const size_t open = sheet.find("<is>", type);
    const size_t close = open == std::string_view::npos ? open : sheet.find("</is>", open);
    const size_t cellEnd = sheet.find("</c>", type);
    // The text belongs to this cell only when it opens and closes before the cell ends.
    if (close == std::string_view::npos || cellEnd == std::string_view::npos || close > cellEnd) {
      // The cell stays as it is, but the search must move past its type attribute or it would find
      // the same one forever.
      out.append(sheet.substr(at, type + kInline.size() - at));
      at = type + kInline.size();
      continue;
    }
    out.append(sheet.substr(at, type - at));
    out += "t=\"s\"";
    // Keeps what stands between the type attribute and the text, such as further attributes and
    // the end of the cell's opening tag.
    out.append(sheet.substr(type + kInline.size(), open - (type + kInline.size())));
    // The index is taken before the text is appended: with 10 existing items and 2 already moved,
    // this cell gets 12.
    out += "<v>" + std::to_string(firstIndex + shared.size()) + "</v>";
    shared.emplace_back(sheet.substr(open + 4, close - (open + 4)));
    at = close + 5;
  }
  out.append(sheet.substr(at));
  return out;
}

// Returns the new archive's bytes, or nothing when no change was needed, reading failed or a limit
// was exceeded; the caller can't tell these apart. `maxBytes` limits the sum of unpacked data and
// names, not the size of the file on disk.
std::optional<std::string> XlsxForOrcus(const std::string& path, size_t maxBytes) {
  struct Entry {
    std::string name;
    std::string data;
  };
  std::vector<Entry> entries;
  bool changed = false;
  size_t total = 0;
  try {
    orcus::zip_archive_stream_fd stream(path.c_str());
    orcus::zip_archive archive(&stream);
    archive.load();
    std::vector<unsigned char> buffer;
    for (size_t i = 0; i < archive.get_file_entry_count(); ++i) {
      std::string name(archive.get_file_entry_name(i));
      if (!name.empty() && name.back() == '/') continue;  // a folder
      buffer.clear();
      if (!archive.read_file_entry(name, buffer)) return std::nullopt;
      total += buffer.size() + name.size();
      if (total > maxBytes) return std::nullopt;
      std::string data(buffer.begin(), buffer.end());
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".rels") == 0) {
        std::string relative = RelativeRelationships(name, data);
        // Comparing the texts keeps an archive whose targets are already relative from counting as
        // changed.
        if (relative != data) {
          changed = true;
          data = std::move(relative);
        }
      }
      entries.push_back({std::move(name), std::move(data)});
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Inline strings of the worksheets join the shared strings, a table made when there is none.
  auto find = [&](std::string_view name) -> Entry* {
    for (Entry& e : entries)
      if (e.name == name) return &e;
    return nullptr;
  };
  // This points into `entries`, so it holds only until an entry is added.
  Entry* table = find("xl/sharedStrings.xml");
  // Items already in the table keep their indexes, and moved texts are numbered after them: 3
  // existing items make the first moved text number 3. The character after "<si" is checked so
  // that longer tag names are not counted.
  size_t existing = 0;
  if (table)
    for (size_t p = table->data.find("<si"); p != std::string::npos; p = table->data.find("<si", p + 3))
      if (p + 3 < table->data.size() && (table->data[p + 3] == '>' || table->data[p + 3] == ' ')) ++existing;
  std::vector<std::string> shared;
  for (Entry& e : entries) {
    if (e.name.rfind("xl/worksheets/", 0) != 0 || e.name.find("_rels") != std::string::npos) continue;
    if (e.data.find("t=\"inlineStr\"") == std::string::npos) continue;
    e.data = SharedInlineStrings(e.data, existing, shared);
  }
  if (!shared.empty()) {
    std::string items;
    // The texts were cut from the sheet's XML with their escapes and inner tags, so they go in
    // without further escaping.
    for (const std::string& s : shared) items += "<si>" + s + "</si>";
    const size_t end = table ? table->data.rfind("</sst>") : std::string::npos;
    if (table && end != std::string::npos) {
      table->data.insert(end, items);
    } else if (table) {
      return std::nullopt;  // a table that cannot be added to
    } else {
      Entry* types = find("[Content_Types].xml");
      Entry* rels = find("xl/_rels/workbook.xml.rels");
      const size_t typesEnd = types ? types->data.rfind("</Types>") : std::string::npos;
      const size_t relsEnd = rels ? rels->data.rfind("</Relationships>") : std::string::npos;
      // A new table needs both its content type and its relationship from the workbook, so both
      // places must exist.
      if (typesEnd == std::string::npos || relsEnd == std::string::npos) return std::nullopt;
      types->data.insert(typesEnd,
                         "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                         "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>");
      // The targets were made relative earlier, so this one must be written relative to "xl" from
      // the start.
      rels->data.insert(relsEnd,
                        "<Relationship Id=\"rIdSharedStringsAdded\" Type=\"http://schemas.openxmlformats.org/"
                        "officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>");
      entries.push_back({"xl/sharedStrings.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"http://"
                         "schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items + "</sst>"});
    }
    changed = true;
  }
  // The zip end record holds the entry count in 16 bits, and 0xFFFF is reserved there to signal
  // Zip64.
  if (!changed || entries.size() >= 0xFFFF) return std::nullopt;

  // A zip of stored entries: each local header and its data, then the central directory.
  std::string zip, directory;
  for (const Entry& e : entries) {
    if (e.data.size() >= 0xFFFFFFFFu) return std::nullopt;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
    // Taken before the local header is written, because the directory must point to the header's
    // first byte.
    const uint32_t offset = static_cast<uint32_t>(zip.size());
    const uint32_t size = static_cast<uint32_t>(e.data.size());
    Put32(zip, 0x04034b50);
    Put16(zip, 20);  // version needed
    Put16(zip, 0);   // flags
    Put16(zip, 0);   // stored
    Put16(zip, 0);   // time
    Put16(zip, 0x21);  // date: 1980-01-01
    Put32(zip, crc);
    // Stored data is not compressed, so the packed and unpacked sizes are equal.
    Put32(zip, size);
    Put32(zip, size);
    Put16(zip, static_cast<uint32_t>(e.name.size()));
    Put16(zip, 0);
    zip += e.name;
    zip += e.data;
    // The directory entry repeats the local header's values and adds the offset; it is gathered
    // separately because it must follow all the file data.
    Put32(directory, 0x02014b50);
    Put16(directory, 20);  // made by
    Put16(directory, 20);  // version needed
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0x21);
    Put32(directory, crc);
    Put32(directory, size);
    Put32(directory, size);
    Put16(directory, static_cast<uint32_t>(e.name.size()));
    Put16(directory, 0);  // extra
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += e.name;
    // Keeps the next entry's offset, and finally the directory's, within 32 bits.
    if (zip.size() >= 0xFFFFFFFFu) return std::nullopt;
  }
  // The directory's position must be taken before it is appended.
  const uint32_t directoryAt = static_cast<uint32_t>(zip.size());
  zip += directory;
  Put32(zip, 0x06054b50);
  Put16(zip, 0);
  Put16(zip, 0);
  // The count is written twice, for this disk and for the whole archive, which are the same in a
  // single-file zip.
  Put16(zip, static_cast<uint32_t>(entries.size()));
  Put16(zip, static_cast<uint32_t>(entries.size()));
  Put32(zip, static_cast<uint32_t>(directory.size()));
  Put32(zip, directoryAt);
  Put16(zip, 0);
  return zip;
}

}  // namespace tw::spreadsheet
