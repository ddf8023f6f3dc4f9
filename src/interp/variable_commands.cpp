// Commands that manage variables and arrays: DelVariable, DelArray, ArrayDim, ArrayCount,
// ArraySort.
#include <algorithm>
#include <clocale>
#include <cstring>

#include "interp/engine.h"
#include "interp/handler_registry.h"
#include "interp/interpreter.h"
#include "interp/param_split.h"
#include "interp/script_limits.h"
#include "interp/text.h"

namespace tw {

namespace {

const char kArrayMarker[] = "<array>";

std::string ElementName(const std::string& base, const std::string& pattern, long k) {
  std::string r = base;
  for (char c : pattern) {
    if (c == 'n') r += std::to_string(k);
    else r += c;
  }
  return r;
}

// The array's base name: the parameter itself when it resolves to the array marker, else its
// resolution (a variable holding an array's name).
std::string BaseName(Engine& e, const std::string& param) {
  std::string v = e.GetVariable(param);
  return v == kArrayMarker ? param : v;
}

// An element exists when resolving its name changes it. A name that is itself a reference or an
// expression (it holds "%" or braces) would change for every k, and a walk over such names
// would never end; such an element exists only as a variable of exactly that name.
bool ElementExists(Engine& e, const std::string& name) {
  if (name.find_first_of("%{}") != std::string::npos) return e.vars().Innermost(name) >= 0;
  return e.GetVariable(name) != name;
}

// Walks elements 0, 1, 2, ...: a missing element 0 is skipped, the first missing k >= 1 ends.
// Every existing element is a variable or a program argument, so the walk never finds more
// elements than there are of those.
std::vector<std::string> ExistingElements(Engine& e, const std::string& base, const std::string& pattern,
                                          long& firstIndex) {
  std::vector<std::string> names;
  firstIndex = -1;
  const size_t most = e.vars().VariableCount() + e.ScriptArgs().size();
  for (long k = 0; names.size() <= most; ++k) {
    std::string n = ElementName(base, pattern, k);
    if (ElementExists(e, n)) {
      if (firstIndex < 0) firstIndex = k;
      names.push_back(n);
    } else if (k >= 1) {
      break;
    }
  }
  return names;
}

bool RemoveFromScope(VariableStore& vs, size_t s, const std::string& upper) {
  int pos = vs.scope(s).Find(upper);
  if (pos < 0) return false;
  vs.RemoveAt(s, pos);
  return true;
}

void DeleteVariableNamed(Engine& e, const std::string& name) {
  VariableStore& vs = e.vars();
  std::string upper = UpperAscii(name);
  long s = vs.Innermost(upper);
  if (s >= 0) RemoveFromScope(vs, static_cast<size_t>(s), upper);
}

// DelVariable>name
void vrDeleteVariable(Engine& e, const std::string& params) { DeleteVariableNamed(e, params); }

// DelArray>name[,pattern]
void vrDeleteArray(Engine& e, const std::string& params) {
  auto f = SplitDelimited(params);
  if (f.empty() || params.empty()) {
    e.PerformError("Missing parameters in DeleteArray");
    return;
  }
  std::string base = f[0];
  if (e.GetVariable(f[0]) == kArrayMarker) {
    DeleteVariableNamed(e, base);
    DeleteVariableNamed(e, base + "_COUNT");
  } else {
    base = e.GetVariable(f[0]);
  }
  std::string pattern = f.size() == 2 ? e.GetVariable(f[1]) : "_n";
  VariableStore& vs = e.vars();
  // Only the scopes holding element 0 or 1 can lose anything.
  std::vector<uint32_t> candidates;
  for (long k : {0L, 1L})
    for (const Holder& h : vs.Holders(UpperAscii(ElementName(base, pattern, k)))) candidates.push_back(h.scope);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  // A pattern without "n" names every element alike: once element 0 is gone (or was never
  // there) element 1 is missing too. With "n" the names differ for every k, so the elements
  // can be gathered first and removed in one pass over the scope.
  const bool numbered = pattern.find('n') != std::string::npos;
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    const size_t s = *it;
    std::vector<uint32_t> gone;
    const int pos0 = vs.Find(s, UpperAscii(ElementName(base, pattern, 0)));
    if (pos0 >= 0) gone.push_back(static_cast<uint32_t>(pos0));
    for (long k = 1; numbered; ++k) {
      const int pos = vs.Find(s, UpperAscii(ElementName(base, pattern, k)));
      if (pos < 0) break;
      gone.push_back(static_cast<uint32_t>(pos));
    }
    vs.RemoveMany(s, std::move(gone));
    if (pos0 >= 0) break;
  }
}

// A decimal whole number whose digits do not fit in 64 bits.
bool TooLongWholeNumber(std::string_view s) {
  std::string_view t = TrimLeftBlanks(s);
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

// ArrayDim>name,size
void vrArrayDim(Engine& e, const std::string& params) {
  auto f = SplitDelimited(params);
  if (f.size() != 2) return;
  std::string base = BaseName(e, f[0]);
  std::string sizeText = e.GetVariable(f[1]);
  // Text that is not a whole number gives 0, as MyStrToInt reads it; a negative size or one
  // past the limit is an error.
  uint64_t size = 0;
  std::optional<WholeNumber> n = ParseWholeNumber(sizeText);
  if (n ? (n->negative && n->magnitude != 0) || n->magnitude > kMaxArrayDimSize : TooLongWholeNumber(sizeText)) {
    e.PerformError("ArrayDim size must be 0 to " + std::to_string(kMaxArrayDimSize) + ": " + sizeText);
    return;
  }
  if (n) size = n->magnitude;
  for (uint64_t k = 1; k <= size && !e.StopRequested(); ++k) {
    std::string n = base + "_" + std::to_string(k);
    if (ElementExists(e, n)) e.PutVariable(n, e.GetVariable(n), true, "_n", base);
    else e.PutVariable(n, "", true, "_n", base);
  }
  e.PutVariable(base, kArrayMarker, true, "_n", base);
}

// ArrayCount>name,result[,pattern]
void vrArrayCount(Engine& e, const std::string& params) {
  auto f = SplitDelimited(params);
  if (f.size() < 2) {
    e.PerformError("Missing parameters in ArrayCount");
    return;
  }
  std::string base = BaseName(e, f[0]);
  std::string pattern = f.size() > 2 ? e.GetVariable(f[2]) : "_n";
  long first;
  auto names = ExistingElements(e, base, pattern, first);
  e.PutVariable(f[1], std::to_string(names.size()));
}

// ArraySort>name[,pattern]
void vrArraySort(Engine& e, const std::string& params) {
  auto f = SplitDelimited(params);
  if (params.empty()) {
    e.PerformError("Missing parameters in ArraySort");
    return;
  }
  std::string base = BaseName(e, f[0]);
  std::string pattern = f.size() > 1 ? e.GetVariable(f[1]) : "_n";
  long first;
  auto names = ExistingElements(e, base, pattern, first);
  std::vector<std::string> values;
  values.reserve(names.size());
  for (const auto& n : names) values.push_back(e.GetVariable(n));
  // Text order, ignoring case under the user's locale rules.
  std::sort(values.begin(), values.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  for (size_t i = 0; i < values.size(); ++i) e.PutVariable(ElementName(base, pattern, first + static_cast<long>(i)), values[i]);
}

}  // namespace

void RegisterVariableHandlers(HandlerRegistry& r) {
  static const HandlerDef defs[] = {
      {"vrDeleteVariable", vrDeleteVariable},
      {"vrDeleteArray", vrDeleteArray},
      {"vrArrayDim", vrArrayDim},
      {"vrArrayCount", vrArrayCount},
      {"vrArraySort", vrArraySort},
  };
  r.Add(defs);
}

}  // namespace tw
