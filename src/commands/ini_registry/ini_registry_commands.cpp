// Handlers of the INI-file and registry commands.
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "commands/families.h"
#include "commands/ini_registry/ini_file.h"
#include "commands/ini_registry/registry_store.h"
#include "interp/engine.h"
#include "interp/param_split.h"

namespace tw {

namespace {

// Script error texts of this family.
const char kEditIniBadParams[] = "Error in EditIniFile command.";
const char kEditIniNoFile[] = "Ini file in EditIniFile does not exist.";
const char kEditIniWriteFailed[] = "Ini file in EditIniFile could not be written: ";
const char kReadIniBadParams[] = "Error in ReadIniFile command.";
const char kReadIniNoFile[] = "Ini file in ReadIniFile does not exist.";
const char kReadIniReadFailed[] = "Ini file in ReadIniFile could not be read: ";

std::vector<std::string> Fields(const std::string& params, size_t n) {
  std::vector<std::string> f = SplitPositional(params, n);
  f.resize(n);
  return f;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string Reason(int err) {
  if (err == EILSEQ) return "its UTF-16 text is damaged and would not survive a rewrite";
  if (err == EINVAL) return "it is not a regular file";
  return std::strerror(err);
}

// ---- INI files ----

// EditIniFile>file,section,key,value
void WriteIniFile(Engine& e, const std::string& params) {
  std::vector<std::string> f = Fields(params, 4);
  std::string file = e.GetVariable(f[0]);
  std::string section = e.GetVariable(f[1]);
  std::string key = e.GetVariable(f[2]);
  std::string value = e.GetVariable(f[3]);
  if (file.empty() || section.empty() || key.empty()) return e.PerformError(kEditIniBadParams);
  if (!FileExists(file)) return e.PerformError(kEditIniNoFile);
  if (int err = WriteIniValue(file, section, key, value)) {
    if (err == ENOENT) return e.PerformError(kEditIniNoFile);  // removed meanwhile: never created
    e.PerformError(kEditIniWriteFailed + Reason(err));
  }
}

// ReadIniFile>file,section,key,result
void ReadIniFile(Engine& e, const std::string& params) {
  std::vector<std::string> f = Fields(params, 4);
  std::string file = e.GetVariable(f[0]);
  std::string section = e.GetVariable(f[1]);
  std::string key = e.GetVariable(f[2]);
  if (file.empty() || section.empty() || key.empty()) return e.PerformError(kReadIniBadParams);
  if (!FileExists(file)) return e.PerformError(kReadIniNoFile);
  std::string value;
  if (int err = ReadIniValue(file, section, key, value)) {
    e.PutVariable(f[3], "");
    return e.PerformError(kReadIniReadFailed + Reason(err));
  }
  e.PutVariable(f[3], value);
}

// ---- registry ----

reg::Store DefaultStore() { return reg::Store(reg::Store::DefaultFolder()); }

// The fields of RegistryReadKey, RegistryWriteKey and RegistryDelVal: the resolved root; the rest
// resolved as a whole and cut at its first comma into the key (resolved again) and a remainder
// (resolved again). Reading and writing cut the remainder at its first comma into the value
// name (resolved once more) and `last` (the result name as written, or the value unresolved);
// deleting takes the whole remainder, resolved once more, as the value name.
struct RegFields {
  std::string root, key, name, last;
};
enum class RegShape { NameAndLast, NameOnly };

RegFields SplitRegFields(Engine& e, const std::string& params, RegShape shape) {
  std::vector<std::string> f = Fields(params, 2);
  RegFields r;
  r.root = e.GetVariable(f[0]);
  std::vector<std::string> rest = Fields(e.GetVariable(f[1]), 2);
  r.key = e.GetVariable(rest[0]);
  std::string remainder = e.GetVariable(rest[1]);
  if (shape == RegShape::NameOnly) {
    r.name = e.GetVariable(remainder);
  } else {
    std::vector<std::string> nl = Fields(remainder, 2);
    r.name = e.GetVariable(nl[0]);
    r.last = nl[1];
  }
  return r;
}

// A text that converts to a 32-bit whole number: optional leading spaces and sign, then decimal
// digits within the signed 32-bit range, or up to 32 bits of hexadecimal digits after "$", "x"
// or "0x" (the syntax of the engine's integer rule).
std::optional<uint32_t> ToInt32(std::string_view s) {
  std::optional<WholeNumber> n = ParseWholeNumber(s);
  if (!n) return std::nullopt;
  const uint64_t limit = n->hex ? 0xFFFFFFFFull : (n->negative ? 0x80000000ull : 0x7FFFFFFFull);
  if (n->magnitude > limit) return std::nullopt;
  return static_cast<uint32_t>(n->negative ? 0 - n->magnitude : n->magnitude);
}

// The text RegistryReadKey stores for a value.
std::string ReadableText(const reg::Value& v) {
  if (std::optional<std::string> t = v.Text()) return *t;
  if (std::optional<uint32_t> n = v.DwordValue()) return std::to_string(static_cast<int32_t>(*n));
  if (v.type == reg::kBinary) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string r;
    for (size_t i = 0; i < v.data.size() && i < 255; ++i) {
      unsigned char b = static_cast<unsigned char>(v.data[i]);
      r += kHex[b >> 4];
      r += kHex[b & 15];
    }
    return r;
  }
  return "";
}

// RegistryReadKey>root,key,value name,result
void vrRegReadKey(Engine& e, const std::string& params) {
  RegFields f = SplitRegFields(e, params, RegShape::NameAndLast);
  std::string text;
  std::optional<reg::Root> root = reg::RootFromName(f.root);
  std::optional<reg::KeyPath> key = reg::ParseKeyPath(f.key);
  reg::Hive hive(reg::Root::CurrentUser);
  if (root && key && DefaultStore().Load(*root, hive) == 0) {
    if (std::optional<reg::Value> v = hive.GetValue(*key, f.name)) text = ReadableText(*v);
  }
  e.PutVariable(f.last, text);
}

// RegistryWriteKey>root,key,value name,value
void vrRegWriteKey(Engine& e, const std::string& params) {
  RegFields f = SplitRegFields(e, params, RegShape::NameAndLast);
  std::string value = e.GetVariable(f.last);
  std::optional<reg::Root> root = reg::RootFromName(f.root);
  std::optional<reg::KeyPath> key = reg::ParseKeyPath(f.key);
  if (!root || !key) return;
  std::optional<uint32_t> number;
  if (!e.FlagOn("REG_INTASSTR")) number = ToInt32(value);
  reg::Value v = number ? reg::Value::Dword(f.name, *number) : reg::Value::String(f.name, value);
  // Failures are ignored: registry commands report nothing.
  (void)DefaultStore().Update(*root, [&](reg::Hive& h) { return h.SetValue(*key, v); });
}

// RegistryDelKey>root,key
void vrRegDelKey(Engine& e, const std::string& params) {
  std::vector<std::string> f = Fields(params, 2);
  std::optional<reg::Root> root = reg::RootFromName(e.GetVariable(f[0]));
  std::optional<reg::KeyPath> key = reg::ParseKeyPath(e.GetVariable(f[1]));
  if (!root || !key) return;
  (void)DefaultStore().Update(*root, [&](reg::Hive& h) { return h.DeleteKey(*key); });
}

// RegistryDelVal>root,key,value name
void vrRegDelVal(Engine& e, const std::string& params) {
  RegFields f = SplitRegFields(e, params, RegShape::NameOnly);
  std::optional<reg::Root> root = reg::RootFromName(f.root);
  std::optional<reg::KeyPath> key = reg::ParseKeyPath(f.key);
  if (!root || !key) return;
  (void)DefaultStore().Update(*root, [&](reg::Hive& h) { return h.DeleteValue(*key, f.name); });
}

// The enumerations' shared part: the hive and key of "root,key,result", or nothing.
struct EnumTarget {
  std::string keyText;
  reg::KeyPath key;
  reg::Hive hive{reg::Root::CurrentUser};
};
std::optional<EnumTarget> OpenForEnum(Engine& e, const std::vector<std::string>& f) {
  std::optional<reg::Root> root = reg::RootFromName(e.GetVariable(f[0]));
  EnumTarget t;
  t.keyText = e.GetVariable(f[1]);
  std::optional<reg::KeyPath> key = reg::ParseKeyPath(t.keyText);
  if (!root || !key || DefaultStore().Load(*root, t.hive) != 0 || !t.hive.KeyExists(*key)) return std::nullopt;
  t.key = std::move(*key);
  return t;
}

// RegistryEnumKeys>root,key,result
void vrRegEnumKeys(Engine& e, const std::string& params) {
  std::vector<std::string> f = Fields(params, 3);
  std::string list;
  if (std::optional<EnumTarget> t = OpenForEnum(e, f))
    for (const std::string& rel : t->hive.AllSubkeys(t->key)) list += t->keyText + "\\" + rel + "\r\n";
  e.PutVariable(f[2], list);
}

// RegistryEnumVals>root,key,result
void vrRegEnumVals(Engine& e, const std::string& params) {
  std::vector<std::string> f = Fields(params, 3);
  std::string list;
  if (std::optional<EnumTarget> t = OpenForEnum(e, f))
    for (const std::string& name : t->hive.ValueNames(t->key)) list += name + "\r\n";
  e.PutVariable(f[2], list);
}

}  // namespace

void RegisterIniRegistryHandlers(HandlerRegistry& r) {
  static const HandlerDef kHandlers[] = {
      {"WriteIniFile", WriteIniFile},   {"ReadIniFile", ReadIniFile},
      {"vrRegReadKey", vrRegReadKey},   {"vrRegWriteKey", vrRegWriteKey},
      {"vrRegDelKey", vrRegDelKey},     {"vrRegDelVal", vrRegDelVal},
      {"vrRegEnumKeys", vrRegEnumKeys}, {"vrRegEnumVals", vrRegEnumVals},
  };
  r.Add(kHandlers);
}

}  // namespace tw
