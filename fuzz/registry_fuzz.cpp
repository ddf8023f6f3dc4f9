// Fuzz target: any bytes read as a registry hive file. The text must re-serialise byte for byte;
// values of every type written into it must read back unchanged and leave every other line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "commands/ini_registry/registry_store.h"
#include "interp/text.h"
#include "line_checks.h"

namespace {

using tw::reg::Hive;
using tw::reg::KeyPath;
using tw::reg::Root;
using tw::reg::Value;

// The longest common subsequence of the two texts' line lists misses at most one line of
// `before` (a replaced value). Lines that continue the line before them (after a trailing "\")
// are left out: a replaced value takes its continuation lines with it.
bool KeepsLines(std::string_view before, std::string_view after) {
  std::vector<tw::RawLine> all = tw::SplitRawLines(before), a;
  for (size_t i = 0; i < all.size(); ++i) {
    std::string_view prev = i ? tw::TrimLineBlanks(all[i - 1].content) : std::string_view();
    if (prev.empty() || prev.back() != '\\') a.push_back(all[i]);
  }
  return tw::fuzz::KeepsAllButOneLine(a, after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  Hive hive = Hive::Parse(Root::CurrentUser, bytes);
  if (!hive.RoundTrips()) return 0;  // such files are never rewritten
  FUZZ_CHECK(hive.Serialize() == bytes);

  // Reading never fails, whatever the file holds.
  for (const std::string& k : hive.AllSubkeys({})) {
    std::optional<KeyPath> key = tw::reg::ParseKeyPath(k);
    FUZZ_CHECK(key && hive.KeyExists(*key));
    for (const std::string& name : hive.ValueNames(*key)) FUZZ_CHECK(hive.GetValue(*key, name));
  }

  // A key path and texts taken from the input itself (UTF-8, like script variables).
  std::string text = tw::BytesToUtf8(bytes.substr(0, 64));
  std::optional<KeyPath> inputKey = tw::reg::ParseKeyPath(text.substr(0, text.find_first_of("\r\n")));
  std::string inputName = text.substr(text.size() / 2);
  const Value values[] = {
      Value::String("v", text),
      Value::String(inputName, "plain"),
      Value::ExpandString("e", text),
      Value::Dword("d", 0x12345678u),
      Value::Qword("q", size),
      Value::Binary("b", bytes.substr(0, 300)),
      Value::MultiString("m", {text, "x"}),
  };
  std::vector<KeyPath> keys = {{}, {"A"}, {"A", "B"}};
  if (inputKey) keys.push_back(*inputKey);
  // Two edits per input, chosen by its last bytes, keep the target fast.
  unsigned pick = size ? static_cast<unsigned char>(bytes.back()) : 0;
  const KeyPath& key = keys[pick % keys.size()];
  std::string before = tw::DecodeEditableText(bytes).text;
  for (const Value& v : {values[pick / 4 % std::size(values)], values[(pick / 32 + 3) % std::size(values)]}) {
    Hive edited = Hive::Parse(Root::CurrentUser, bytes);
    bool changed = edited.SetValue(key, v);
    FUZZ_CHECK(changed == (v.name.find_first_of("\r\n") == std::string::npos));
    if (!changed) continue;
    std::string out = edited.Serialize();
    Hive back = Hive::Parse(Root::CurrentUser, out);
    FUZZ_CHECK(back.RoundTrips() && back.Serialize() == out);
    std::optional<Value> r = back.GetValue(key, v.name);
    FUZZ_CHECK(r && r->type == v.type && r->data == v.data);
    FUZZ_CHECK(KeepsLines(before, tw::DecodeEditableText(out).text));
    // And deleting it again makes it go.
    FUZZ_CHECK(back.DeleteValue(key, v.name) && !back.GetValue(key, v.name));
  }
  Hive pruned = Hive::Parse(Root::CurrentUser, bytes);
  pruned.DeleteKey(key);
  FUZZ_CHECK(key.empty() ? pruned.Serialize() == bytes : !pruned.KeyExists(key));
  return 0;
}
