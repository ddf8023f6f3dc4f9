// The variable store: a stack of scopes, each holding its variables in creation order, with one
// case-insensitive index of names across all scopes. Scope 0 also carries the run's state and
// resources.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interp/family_state.h"
#include "interp/name_table.h"
#include "interp/stable_vector.h"

namespace tw {

struct VariableEntry {
  std::string VarName;  // upper-cased
  std::string Value;
  int32_t LineNum = 0;    // only _LINE_NUM uses it: the running line's number
  uint32_t TickCount = 0; // milliseconds tick of the last assignment
  uint32_t hash = 0;      // NameHash(VarName), set by the store
  mutable bool watched = false;  // a cached setting was read from this entry
};

// Counts the changes that can alter what a setting resolves to: variables appearing or going,
// scopes opening or closing, and new values of watched entries. Cached settings are valid
// while it stands still. One engine runs on one thread, so the counter is per thread.
inline thread_local uint64_t t_variableChanges = 0;
inline void NoteVariableChange() { ++t_variableChanges; }

// Per-run fields of scope 0.
struct RunState {
  std::string pg = "0";
  std::string lg = "0";
  std::string LogF;
  std::FILE* MyLog = nullptr;  // open only in keep-open mode
  int32_t Debug = 0;
  std::string MacroName;
  bool Terminated = false;
  bool onerror = false;
  std::chrono::steady_clock::time_point starttime = std::chrono::steady_clock::now();
  uint32_t LinesExecuted = 0;
  int32_t NumErrors = 0;
};

class VariableStore;

class Scope {
 public:
  Scope(const VariableStore* store, uint32_t number) : m_store(store), m_number(number) {}
  // Index of the variable named `upperName` (compared ignoring ASCII case), -1 when absent.
  int Find(std::string_view upperName) const;
  bool empty() const { return m_vars.empty(); }
  size_t size() const { return m_vars.size(); }
  // Entries are read and changed in place; values change only through SetValue, which keeps
  // cached settings honest. Creating variables never moves the entries already there.
  VariableEntry& at(size_t i) { return m_vars[i]; }
  void SetValue(size_t i, std::string value) {
    VariableEntry& e = m_vars[i];
    e.Value = std::move(value);
    if (e.watched) NoteVariableChange();
  }
  // SetValue into the entry's own buffer.
  void AssignValue(size_t i, std::string_view value) { AssignEntry(m_vars[i], value); }
  static void AssignEntry(VariableEntry& e, std::string_view value) {
    e.Value.assign(value.data(), value.size());
    if (e.watched) NoteVariableChange();
  }
  // Whether some name here starts like a number (a digit or a sign), so that a number text
  // could name a variable.
  bool HasNumberLikeName() const { return m_numberLikeNames != 0; }
  const VariableEntry& at(size_t i) const { return m_vars[i]; }
  const StableVector<VariableEntry>& vars() const { return m_vars; }

 private:
  // Variables appear and go through the store, which keeps the one index of names of all
  // scopes.
  friend class VariableStore;
  const VariableStore* m_store;
  uint32_t m_number;
  StableVector<VariableEntry> m_vars;
  size_t m_numberLikeNames = 0;
};

// Fixed positions in scope 0.
enum FixedEntry : int { kLineNum = 0, kVarExplicit = 1, kIgnoreSpaces = 2, kLocalVars = 3 };

// The settings the engine reads on every line.
enum class HotSetting : uint8_t { kStepDelay, kCwd, kIgnoreErrors, kDisableComplexExpressions, kWriteLogFile, kDumpVars, kCount };

class VariableStore {
 public:
  VariableStore() : m_names(NameOfHolder, this) { m_scopes.emplace_back(this, 0); }
  // Scopes and the index of names point back at the store.
  VariableStore(const VariableStore&) = delete;
  VariableStore& operator=(const VariableStore&) = delete;

  size_t depth() const { return m_scopes.size(); }
  Scope& scope(size_t i) { return m_scopes[i]; }
  const Scope& scope(size_t i) const { return m_scopes[i]; }
  Scope& top() { return m_scopes.back(); }
  void PushScope() {
    m_scopes.emplace_back(this, static_cast<uint32_t>(m_scopes.size()));
    NoteVariableChange();
  }
  void PopScope();
  // Appends a new variable to scope `s`, which does not hold its name; returns its position
  // there. The second form takes the name's hash when the caller has it already.
  int Append(size_t s, VariableEntry entry) {
    const uint32_t hash = NameHash(entry.VarName);
    return Append(s, std::move(entry), hash);
  }
  int Append(size_t s, VariableEntry entry, uint32_t hash);
  // Removes the variable at `pos` of scope `s`.
  void RemoveAt(size_t s, int pos);
  // Removes the variables at these positions of scope `s` (in any order; repeats count once)
  // in one pass over the scope, whatever their number.
  void RemoveMany(size_t s, std::vector<uint32_t> positions);
  // Makes room for `count` new variables where new variables go under the current LOCALVARS
  // setting, for commands that know how many array elements they are about to create: the
  // index of names then grows once instead of many times.
  void ReserveNewVariables(size_t count);

  // The scopes holding a variable named `name` (ignoring ASCII case) with its position in
  // each, in ascending scope order; empty when none does. With these a lookup costs the same
  // however many scopes subroutine calls have opened. Valid until variables appear or go.
  HolderSpan Holders(std::string_view name) const { return m_names.Find(name, NameHash(name)); }
  HolderSpan Holders(std::string_view name, uint32_t hash) const { return m_names.Find(name, hash); }
  // The innermost scope holding `name`, -1 when none does.
  long Innermost(std::string_view name) const {
    HolderSpan h = Holders(name);
    return h ? static_cast<long>(h.back().scope) : -1;
  }
  // The innermost variable named `name`, nullptr when there is none.
  const VariableEntry* InnermostEntry(std::string_view name) const {
    HolderSpan h = Holders(name);
    return h ? &m_scopes[h.back().scope].at(h.back().pos) : nullptr;
  }
  // Position of `name` in scope `s`, -1 when that scope does not hold it.
  int Find(size_t s, std::string_view name) const {
    const Holder* h = Holders(name).In(static_cast<uint32_t>(s));
    return h ? static_cast<int>(h->pos) : -1;
  }
  // How many variables all scopes hold together.
  size_t VariableCount() const {
    size_t n = 0;
    for (uint32_t s : m_filled) n += m_scopes[s].size();
    return n;
  }
  // The numbers of the scopes that hold any variable, in ascending order.
  const std::vector<uint32_t>& FilledScopes() const { return m_filled; }

  // Value of a fixed entry of scope 0, nullptr when that position does not exist yet.
  const std::string* Fixed(FixedEntry e) const {
    const Scope& s0 = m_scopes[0];
    return static_cast<size_t>(e) < s0.size() ? &s0.at(e).Value : nullptr;
  }
  void SetFixed(FixedEntry e, std::string v) {
    Scope& s0 = m_scopes[0];
    if (static_cast<size_t>(e) < s0.size()) s0.SetValue(e, std::move(v));
  }
  std::string FixedOr(FixedEntry e, const char* dflt) const {
    const std::string* v = Fixed(e);
    return v ? *v : std::string(dflt);
  }
  // Whether a fixed entry holds exactly `value` (an absent entry holds `absent`).
  bool FixedIs(FixedEntry e, std::string_view value, std::string_view absent = "0") const {
    const std::string* v = Fixed(e);
    return v ? *v == value : absent == value;
  }

  // Settings the engine reads on every line, remembered until a variable change could alter
  // them (see t_variableChanges). The entries a cached value depends on must be marked watched.
  const std::string* CachedSetting(std::string_view name) const {
    auto it = m_settings.find(name);
    return it != m_settings.end() && it->second.changes == t_variableChanges ? &it->second.value : nullptr;
  }
  void CacheSetting(std::string_view name, const std::string& value) {
    if (m_settings.size() >= 256) m_settings.clear();
    auto it = m_settings.find(name);
    if (it == m_settings.end()) it = m_settings.emplace(std::string(name), CachedValue{}).first;
    it->second.valid = true;
    it->second.changes = t_variableChanges;
    it->second.value = value;
  }

  struct CachedValue {
    uint64_t changes = 0;
    bool valid = false;
    std::string value;
    uint64_t version = 0;  // moves whenever `value` is worked out again
    uint64_t numberVersion = ~uint64_t{0};  // the version `number` was read from
    uint32_t number = 0;  // the value as a whole number (MyStrToInt)
  };
  // The remembered value of a setting read on every line (valid only while `changes` is
  // the current count and `valid` is set).
  CachedValue& Hot(HotSetting which) { return m_hot[static_cast<size_t>(which)]; }

  RunState run;
  // The working directory and change count at which CWD was last found current.
  uint64_t cwdCheckedChanges = ~uint64_t{0};
  uint64_t cwdCheckedGeneration = 0;
  // The command families' own state for this run (connections, dialogs, tray icons ...).
  FamilyStates families;

 private:
  CachedValue m_hot[static_cast<size_t>(HotSetting::kCount)];
  struct ExactHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
  };
  static std::string_view NameOfHolder(const void* store, Holder h) {
    return static_cast<const VariableStore*>(store)->m_scopes[h.scope].at(h.pos).VarName;
  }
  std::vector<Scope> m_scopes;
  NameTable m_names;
  std::vector<uint32_t> m_filled;
  std::unordered_map<std::string, CachedValue, ExactHash, std::equal_to<>> m_settings;
};

inline int Scope::Find(std::string_view upperName) const { return m_store->Find(m_number, upperName); }

// Milliseconds since boot, wrapping at 32 bits (the TickCount of assignments).
uint32_t TickCount32();

// The syntax of a whole-number text: optional leading spaces and sign, then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing may follow. Empty when the text
// is not one or its digits do not fit in 64 bits.
struct WholeNumber {
  bool negative = false;
  bool hex = false;
  uint64_t magnitude = 0;
};
std::optional<WholeNumber> ParseWholeNumber(std::string_view s);

// The one text-to-integer rule: a signed 64-bit decimal or hexadecimal ("$", "x", "0x") text
// with optional leading spaces and sign; the low 32 bits as unsigned; 0 when not a whole number.
uint32_t MyStrToInt(std::string_view s);
inline int32_t MyStrToIntSigned(std::string_view s) { return static_cast<int32_t>(MyStrToInt(s)); }

}  // namespace tw
