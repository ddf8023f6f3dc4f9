// The variable store's name index across scopes, checked against a plain model of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "interp/variable_store.h"

namespace tw {
namespace {

// name -> the scopes holding it; each scope's names in creation order.
struct Model {
  std::map<std::string, std::set<uint32_t>> holders;
  std::vector<std::vector<std::string>> scopes = std::vector<std::vector<std::string>>(1);
};

VariableEntry Entry(const std::string& name, const std::string& value) {
  VariableEntry e;
  e.VarName = name;
  e.Value = value;
  return e;
}

// Every name the model knows must be found where the model has it (in any case of its letters),
// with its value, and nowhere else; the holder lists must be ascending.
void ExpectSame(const VariableStore& vs, const Model& m, const std::string& when) {
  SCOPED_TRACE(when);
  ASSERT_EQ(vs.depth(), m.scopes.size());
  size_t total = 0;
  std::vector<uint32_t> filled;
  for (size_t s = 0; s < m.scopes.size(); ++s) {
    ASSERT_EQ(vs.scope(s).size(), m.scopes[s].size()) << "scope " << s;
    total += m.scopes[s].size();
    if (!m.scopes[s].empty()) filled.push_back(static_cast<uint32_t>(s));
    for (size_t i = 0; i < m.scopes[s].size(); ++i) {
      const std::string& name = m.scopes[s][i];
      EXPECT_EQ(vs.scope(s).at(i).VarName, name);
      EXPECT_EQ(vs.scope(s).at(i).Value, name + "@" + std::to_string(s));
      EXPECT_EQ(vs.scope(s).Find(name), static_cast<int>(i)) << name << " in scope " << s;
    }
  }
  EXPECT_EQ(vs.VariableCount(), total);
  EXPECT_EQ(vs.FilledScopes(), filled);
  for (const auto& [name, scopes] : m.holders) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const HolderSpan h = vs.Holders(lower);
    if (scopes.empty()) {
      EXPECT_TRUE(h.empty()) << name;
      EXPECT_EQ(vs.Innermost(name), -1) << name;
      EXPECT_EQ(vs.InnermostEntry(name), nullptr) << name;
      for (size_t s = 0; s < m.scopes.size(); ++s) EXPECT_EQ(vs.scope(s).Find(name), -1) << name;
      continue;
    }
    ASSERT_FALSE(h.empty()) << name;
    std::vector<uint32_t> ascending, descending;
    for (const Holder& x : h) {
      ascending.push_back(x.scope);
      // The position each holder gives is where the scope keeps the variable.
      ASSERT_LT(x.pos, vs.scope(x.scope).size()) << name;
      EXPECT_EQ(vs.scope(x.scope).at(x.pos).VarName, name) << "scope " << x.scope;
    }
    for (auto it = h.rbegin(); it != h.rend(); ++it) descending.push_back(it->scope);
    EXPECT_EQ(ascending, std::vector<uint32_t>(scopes.begin(), scopes.end())) << name;
    EXPECT_EQ(descending, std::vector<uint32_t>(scopes.rbegin(), scopes.rend())) << name;
    const VariableEntry* innermost = vs.InnermostEntry(lower);
    ASSERT_NE(innermost, nullptr) << name;
    EXPECT_EQ(innermost->Value, name + "@" + std::to_string(*scopes.rbegin()));
    EXPECT_EQ(vs.Innermost(name), static_cast<long>(*scopes.rbegin())) << name;
  }
}

void Add(VariableStore& vs, Model& m, size_t s, const std::string& name) {
  vs.Append(s, Entry(name, name + "@" + std::to_string(s)));
  m.scopes[s].push_back(name);
  m.holders[name].insert(static_cast<uint32_t>(s));
}

void Remove(VariableStore& vs, Model& m, size_t s, const std::string& name) {
  int pos = vs.scope(s).Find(name);
  ASSERT_GE(pos, 0) << name;
  vs.RemoveAt(s, pos);
  auto& names = m.scopes[s];
  names.erase(std::find(names.begin(), names.end(), name));
  m.holders[name].erase(static_cast<uint32_t>(s));
}

void Pop(VariableStore& vs, Model& m) {
  const uint32_t top = static_cast<uint32_t>(m.scopes.size() - 1);
  for (const std::string& name : m.scopes.back()) m.holders[name].erase(top);
  m.scopes.pop_back();
  vs.PopScope();
}

void Push(VariableStore& vs, Model& m) {
  vs.PushScope();
  m.scopes.emplace_back();
}

TEST(VariableStore, NamesSharedByManyScopesCreatedRemovedAndReused) {
  VariableStore vs;
  Model m;
  // SHARED lives in every scope (more than a holder list keeps inline); ODD in every other one;
  // each scope has names of its own and many array-like elements.
  for (size_t s = 0; s < 9; ++s) {
    if (s > 0) Push(vs, m);
    Add(vs, m, s, "SHARED");
    if (s % 2 == 1) Add(vs, m, s, "ODD");
    Add(vs, m, s, "OWN_" + std::to_string(s));
    for (int k = 1; k <= 200; ++k) Add(vs, m, s, "A_" + std::to_string(k) + "_" + std::to_string(s % 3));
  }
  ExpectSame(vs, m, "after filling nine scopes");

  // Scopes 2..6 lose SHARED, an inner and an outer scope lose elements.
  for (size_t s = 2; s <= 6; ++s) Remove(vs, m, s, "SHARED");
  for (int k = 1; k <= 200; k += 3) Remove(vs, m, 7, "A_" + std::to_string(k) + "_1");
  Remove(vs, m, 0, "A_1_0");
  Remove(vs, m, 0, "OWN_0");
  ExpectSame(vs, m, "after removals");

  // Names come back in other scopes, and into the scopes that lost them.
  Add(vs, m, 4, "SHARED");
  Add(vs, m, 0, "OWN_0");
  Add(vs, m, 8, "OWN_0");
  Add(vs, m, 7, "A_1_1");
  ExpectSame(vs, m, "after re-creating");

  // Closing scopes drops exactly their holders; a new scope reuses a number.
  Pop(vs, m);
  Pop(vs, m);
  ExpectSame(vs, m, "after closing two scopes");
  Push(vs, m);
  Add(vs, m, 7, "SHARED");
  Add(vs, m, 7, "ODD");
  ExpectSame(vs, m, "after reopening a scope");

  // Emptying a scope takes it out of the filled ones.
  for (const std::string& name : std::vector<std::string>(m.scopes[3])) Remove(vs, m, 3, name);
  ExpectSame(vs, m, "after emptying scope 3");
  while (m.scopes.size() > 1) Pop(vs, m);
  ExpectSame(vs, m, "with scope 0 alone");
}

TEST(VariableStore, ReservingAndFillingKeepEveryEntryInPlace) {
  // LOCALVARS (a fixed entry of scope 0) decides where new variables go, and so which scope
  // the reservation grows. Compiled lines keep pointers to entries while no variable appears or
  // goes; entries must not move while many are created behind them either.
  for (const char* localVars : {"0", "1"}) {
    SCOPED_TRACE(localVars);
    VariableStore vs;
    Model m;
    for (const char* fixed : {"_LINE_NUM", "VAREXPLICIT", "IGNORESPACES", "LOCALVARS"}) Add(vs, m, 0, fixed);
    vs.SetFixed(kLocalVars, localVars);
    Push(vs, m);
    Add(vs, m, 1, "BEFORE");
    const size_t target = std::string(localVars) == "0" ? 0 : 1;
    const VariableEntry* lineNum = &vs.scope(0).at(kLineNum);
    const VariableEntry* before = vs.InnermostEntry("BEFORE");
    vs.ReserveNewVariables(5000);
    EXPECT_GE(vs.scope(target).vars().capacity(), vs.scope(target).size() + 5000);
    for (int k = 1; k <= 5000; ++k) Add(vs, m, target, "R_" + std::to_string(k));
    // Far more than was reserved: the store grows again, still without moving anything.
    for (int k = 5001; k <= 12000; ++k) Add(vs, m, target, "R_" + std::to_string(k));
    EXPECT_EQ(&vs.scope(0).at(kLineNum), lineNum);
    EXPECT_EQ(vs.InnermostEntry("before"), before);
    // Fixed entries hold the values set above, not the model's; compare the rest.
    vs.SetFixed(kLocalVars, "LOCALVARS@0");
    ExpectSame(vs, m, "after filling the reservation");
  }
}

TEST(VariableStore, RemovingManyAtOnceIsRemovingThemOneByOne) {
  // Scope 1 holds 40 names; some are shared with scopes 0 and 2, so their holders live in
  // lists. Each case removes a set of positions of scope 1 (unsorted, repeated, out of range
  // positions ignored) in one call; the model removes the same names one by one.
  struct Case {
    const char* what;
    std::vector<uint32_t> positions;
  };
  std::vector<uint32_t> all, even, tail;
  for (uint32_t p = 0; p < 40; ++p) {
    all.push_back(p);
    if (p % 2 == 0) even.push_back(p);
    if (p >= 30) tail.push_back(p);
  }
  const Case cases[] = {
      {"nothing", {}},
      {"the first", {0}},
      {"the last", {39}},
      {"every other", even},
      {"the last ten", tail},
      {"all of them", all},
      {"unsorted with repeats", {17, 3, 17, 38, 3, 0, 25}},
      {"beyond the end", {5, 40, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VariableStore vs;
    Model m;
    Add(vs, m, 0, "N_3");
    Add(vs, m, 0, "N_17");
    Push(vs, m);
    for (int k = 0; k < 40; ++k) Add(vs, m, 1, "N_" + std::to_string(k));
    Push(vs, m);
    Add(vs, m, 2, "N_17");
    Add(vs, m, 2, "N_38");
    std::vector<std::string> names;
    for (uint32_t p : c.positions)
      if (p < m.scopes[1].size() && std::find(names.begin(), names.end(), m.scopes[1][p]) == names.end())
        names.push_back(m.scopes[1][p]);
    vs.RemoveMany(1, c.positions);
    for (const std::string& name : names) {
      auto& inScope = m.scopes[1];
      inScope.erase(std::find(inScope.begin(), inScope.end(), name));
      m.holders[name].erase(1);
    }
    ExpectSame(vs, m, "after the removal");
    // The survivors stay reachable when their neighbours come back.
    for (const std::string& name : names) Add(vs, m, 1, name);
    ExpectSame(vs, m, "after adding the removed names again");
  }
}

}  // namespace
}  // namespace tw
