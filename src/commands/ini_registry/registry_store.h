// The engine's registry: keys and values kept in text files, one file per root key.
//
// File layout
// -----------
// The files live in $XDG_CONFIG_HOME/tarnwick/registry/ ($HOME/.config/tarnwick/registry/ when
// XDG_CONFIG_HOME is unset or not an absolute path), one per root key, named after it:
//
//   HKEY_CLASSES_ROOT.reg   HKEY_CURRENT_USER.reg   HKEY_LOCAL_MACHINE.reg
//   HKEY_USERS.reg          HKEY_CURRENT_CONFIG.reg HKEY_DYN_DATA.reg
//
// A file is created on the first write below its root; the folder is created with mode 0700 and
// new files get mode 0600. Each file is in the text ".reg" format, UTF-8 (a UTF-8 or UTF-16
// byte-order mark is honoured and kept), lines ending in LF or in the style the file already
// uses:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Example]
//   @="the key's default value"
//   "Name"="text with \"quotes\" and \\ backslashes"
//   "Count"=dword:0000007b
//   "Data"=hex:01,ff,20
//   "Path"=hex(2):25,00,48,00,00,00            (expandable string, UTF-16LE with its NUL)
//   "List"=hex(7):61,00,00,00,62,00,00,00,00,00 (multi-string: each string and a final NUL)
//   "Big"=hex(b):01,00,00,00,00,00,00,00        (64-bit number, little-endian)
//
// A string holding a line break is written as hex(1) (UTF-16LE). Long hex lists continue on the
// next line after a trailing "\". Any other type number is kept as hex(N). A key exists when it
// has a "[...]" header or a header below it names it; a new key gets a header for itself and for
// every missing parent. Subkeys are listed in case-insensitive name order, values in file order.
//
// Reading is as far as the file is sound: a header of another root, a "[" line without "]" or a
// header with an empty path element starts a block nobody can reach; a value line that does not
// parse is ignored. Such lines, comments and blank lines are kept byte for byte on every write;
// a write changes only the lines of the value or key it concerns. Names of keys and values match
// without regard to case; when a key has several blocks or a value several lines, the first one
// wins.
//
// Writes are atomic: the new content goes to a fresh file in the same folder (mkstemp), is
// flushed (fsync) and renamed over the old file, so a crash leaves either the old or the new
// hive. A write takes an exclusive lock (flock) on the folder for its read-modify-write, so two
// engines writing at once do not lose each other's changes. A file that exists but cannot be
// read is never overwritten.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/ini_registry/ini_file.h"

namespace tw::reg {

enum class Root { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig, DynData };
// The root of an upper-case name such as "HKEY_CURRENT_USER" (matched exactly), or nothing.
std::optional<Root> RootFromName(std::string_view name);
const char* RootName(Root root);

// Type numbers as the .reg format writes them in hex(N).
enum ValueType : uint32_t {
  kNone = 0,
  kString = 1,
  kExpandString = 2,
  kBinary = 3,
  kDword = 4,
  kMultiString = 7,
  kQword = 11,
};

// A value: its name ("" is the key's default value), its type and its data in the registry's
// own layout (strings UTF-16LE with a final NUL, numbers little-endian).
struct Value {
  std::string name;
  uint32_t type = kNone;
  std::string data;

  static Value String(std::string name, std::string_view utf8);
  static Value ExpandString(std::string name, std::string_view utf8);
  static Value Dword(std::string name, uint32_t v);
  static Value Qword(std::string name, uint64_t v);
  static Value Binary(std::string name, std::string bytes);
  static Value MultiString(std::string name, const std::vector<std::string>& utf8);

  // String and expandable string: the text up to the first NUL.
  std::optional<std::string> Text() const;
  // 32-bit number (exactly 4 bytes of data).
  std::optional<uint32_t> DwordValue() const;
  std::optional<uint64_t> QwordValue() const;
  std::optional<std::vector<std::string>> Strings() const;
};

// A key path below a root: its elements, without the root.
using KeyPath = std::vector<std::string>;
// Splits "Software\Example" at "\". One leading and one trailing "\" are ignored; "" is the
// root itself. Nothing when an element is empty or the text holds a line break.
std::optional<KeyPath> ParseKeyPath(std::string_view text);

// One root's file, parsed. Edits touch only the lines they concern.
class Hive {
 public:
  explicit Hive(Root root);
  // Reads a file's bytes as far as they are sound; never fails.
  static Hive Parse(Root root, std::string_view bytes);
  // The file's bytes: exactly the parsed bytes when nothing changed.
  std::string Serialize() const;
  // See EditableText::roundTrips.
  bool RoundTrips() const { return m_roundTrips; }

  bool KeyExists(const KeyPath& key) const;
  std::optional<Value> GetValue(const KeyPath& key, std::string_view name) const;
  // Value names in file order, each once (the first spelling).
  std::vector<std::string> ValueNames(const KeyPath& key) const;
  // Names of the direct subkeys in case-insensitive order (the first spelling of each).
  std::vector<std::string> SubkeyNames(const KeyPath& key) const;
  // Every key below `key` at any depth, each before its own subkeys, as paths relative to `key`
  // joined with "\".
  std::vector<std::string> AllSubkeys(const KeyPath& key) const;

  // Each returns whether the file changed.
  bool CreateKey(const KeyPath& key);
  // Creates the key when missing. False (and nothing changes) when the value name holds a
  // line break.
  bool SetValue(const KeyPath& key, const Value& value);
  bool DeleteValue(const KeyPath& key, std::string_view name);
  // Deletes the key and everything below it. The root itself (an empty path) is never deleted.
  bool DeleteKey(const KeyPath& key);

 private:
  struct Entry {
    std::string raw;                 // the line(s) with their line ends
    std::optional<Value> value;      // when the lines hold a sound value
    std::string foldedName;          // of the value
    bool valueLine = false;          // a value line, sound or not
  };
  struct Block {
    std::string header;              // the header line with its line end; "" for the preamble
    bool reachable = false;          // a sound header of this root
    KeyPath path;
    std::vector<std::string> foldedPath;
    std::vector<Entry> entries;
  };
  bool IsUnder(const Block& b, const std::vector<std::string>& foldedKey, bool orSame) const;
  Block* FirstBlock(const std::vector<std::string>& foldedKey);
  void EnsureFinalLineEnd();
  void AppendHeader(const KeyPath& key);
  std::string HeaderLine(const KeyPath& key) const;

  Root m_root;
  TextEncoding m_encoding = TextEncoding::Utf8;
  bool m_roundTrips = true;
  std::string m_eol = "\n";
  std::vector<Block> m_blocks;  // m_blocks[0]: the lines before the first header
};

// The formatted value line (without its line end): `"name"=...` or `@=...`. Long hex lists
// continue on further lines, joined with "\" + eol.
std::string FormatValueLine(const Value& value, std::string_view eol);

// The hive files in one folder.
class Store {
 public:
  explicit Store(std::string folder) : m_folder(std::move(folder)) {}
  // $XDG_CONFIG_HOME/tarnwick/registry, or $HOME/.config/tarnwick/registry.
  static std::string DefaultFolder();
  const std::string& folder() const { return m_folder; }
  std::string HivePath(Root root) const;

  // The root's hive; an empty hive when its file does not exist. 0 or the errno of the read.
  [[nodiscard]] int Load(Root root, Hive& hive) const;
  // Loads the hive under the folder's lock, lets `change` edit it and writes it back when
  // `change` returns true (it may run more than once, so it must only edit the hive). The
  // folder is created on the first write. 0 on success (also when nothing changed), otherwise
  // the errno value; EILSEQ when the file cannot be rewritten without losing bytes.
  [[nodiscard]] int Update(Root root, const std::function<bool(Hive&)>& change);

 private:
  std::string m_folder;
};

}  // namespace tw::reg
