// The variable store: a stack of scopes, each holding its variables in creation order with a
// sorted, case-insensitive name index. Scope 0 also carries the run's state and resources.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tw {

struct VariableEntry {
  std::string VarName;  // upper-cased
  std::string Value;
  int32_t LineNum = 0;    // only _LINE_NUM uses it: the running line's number
  uint32_t TickCount = 0; // milliseconds tick of the last assignment
  bool isarray = false;
  std::string arrname;    // upper-cased array name, empty when not an element
  std::string arrsuffix;  // element-name pattern of that array ("_n")
};

// Something a run holds and releases when it ends (a connection, a dialog, a tray icon ...).
class RunResource {
 public:
  virtual ~RunResource() = default;
};

// The lists of run resources in scope 0; scripts address entries by 1-based position, which
// is never reused within a run (a released entry leaves a null in its place).
struct RunResources {
  std::vector<std::unique_ptr<RunResource>> ADOConnections;
  std::vector<std::unique_ptr<RunResource>> Telnets;
  std::vector<std::unique_ptr<RunResource>> XLObjects;
  std::vector<std::unique_ptr<RunResource>> TrayIcons;
  std::vector<std::unique_ptr<RunResource>> Dialogs;
  void ReleaseAll();
};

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

// Hashing and equality of names that fold ASCII letters only, usable with string_view keys.
struct NoCaseHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept;
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept;
};

class Scope {
 public:
  // Index of the variable named `upperName` (compared ignoring ASCII case), -1 when absent.
  int Find(std::string_view upperName) const;
  // Appends a new variable and indexes it; returns its position.
  int Append(VariableEntry entry);
  // Removes the variable at `pos` and rebuilds the index.
  void RemoveAt(int pos);
  void Reindex();
  bool empty() const { return m_vars.empty(); }
  size_t size() const { return m_vars.size(); }
  VariableEntry& at(size_t i) { return m_vars[i]; }
  const VariableEntry& at(size_t i) const { return m_vars[i]; }
  const std::vector<VariableEntry>& vars() const { return m_vars; }

 private:
  std::vector<VariableEntry> m_vars;
  // Name -> position in m_vars. Names compare ignoring ASCII case, so a lookup costs one hash.
  std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> m_index;
};

// Fixed positions in scope 0.
enum FixedEntry : int { kLineNum = 0, kVarExplicit = 1, kIgnoreSpaces = 2, kLocalVars = 3 };

class VariableStore {
 public:
  VariableStore() { m_scopes.emplace_back(); }

  size_t depth() const { return m_scopes.size(); }
  Scope& scope(size_t i) { return m_scopes[i]; }
  const Scope& scope(size_t i) const { return m_scopes[i]; }
  Scope& top() { return m_scopes.back(); }
  void PushScope() { m_scopes.emplace_back(); }
  void PopScope() {
    if (m_scopes.size() > 1) m_scopes.pop_back();
  }

  // Value of a fixed entry of scope 0, nullptr when that position does not exist yet.
  const std::string* Fixed(FixedEntry e) const {
    const Scope& s0 = m_scopes[0];
    return static_cast<size_t>(e) < s0.size() ? &s0.at(e).Value : nullptr;
  }
  void SetFixed(FixedEntry e, std::string v) {
    Scope& s0 = m_scopes[0];
    if (static_cast<size_t>(e) < s0.size()) s0.at(e).Value = std::move(v);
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

  RunState run;
  RunResources resources;

 private:
  std::vector<Scope> m_scopes;
};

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
