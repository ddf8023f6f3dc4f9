// The index of names: case-folded hashing, and probing and deletion under colliding hashes.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "interp/name_table.h"
#include "interp/text.h"

namespace tw {
namespace {

using namespace std::string_literals;

TEST(NameHash, EverySpellingOfANameHashesAlikeAndOnlyAsciiLettersFold) {
  // Lengths around the eight-byte steps the hash reads in; letters at every place of a word.
  const char* names[] = {"a", "ab", "abcdefg", "abcdefgh", "abcdefghi", "r_100000_amount", "zzzzzzzzzzzzzzzzz",
                         "Mixed_Case_Name_With_Digits_0123456789"};
  for (const char* name : names) {
    const std::string upper = UpperAscii(name);
    EXPECT_EQ(NameHash(name), NameHash(upper)) << name;
    std::string alternating = upper;
    for (size_t i = 0; i < alternating.size(); i += 2) alternating[i] = name[i];
    EXPECT_EQ(NameHash(alternating), NameHash(upper)) << alternating;
  }
  // Pairs one case step (0x20) apart that are not the same letter, bytes beyond ASCII, and
  // names that differ only by length or a trailing zero byte: each is another name.
  const std::pair<std::string, std::string> different[] = {
      {"@", "`"},           {"[", "{"},       {"Z", "z\x01"},   {"\xc3\xa9", "\xc3\x89"},  // é and É
      {"a\xe1", "A\xc1"},   {"A", "A\0"s},    {"", "\0"s},      {"abcdefgh", "abcdefgh\0"s},
      {"{", "["},           {"~", "^"},       {"NAME_1", "NAME_2"}, {"X_10_1", "X_1_01"},
  };
  for (const auto& [a, b] : different) EXPECT_NE(NameHash(a), NameHash(b)) << a << " / " << b;
}

// Names stored outside the table, as the store keeps them in its variables.
struct Names {
  std::map<std::pair<uint32_t, uint32_t>, std::string> at;
  static std::string_view Of(const void* owner, Holder h) {
    return static_cast<const Names*>(owner)->at.at({h.scope, h.pos});
  }
};

TEST(NameTable, CollidingHashesKeepEveryNameReachableThroughAddsAndRemovals) {
  // Hashes forced into a few values (and so into a few home slots of a large table) make long
  // runs of probing; removing from the middle of a run must leave the rest reachable.
  for (uint32_t distinctHashes : {1u, 3u, 64u}) {
    SCOPED_TRACE(distinctHashes);
    Names names;
    NameTable table(Names::Of, &names);
    std::map<std::string, std::map<uint32_t, uint32_t>> model;  // name -> scope -> position
    std::vector<uint32_t> nextPos(4, 0);
    auto hashOf = [&](const std::string& name) { return NameHash(name) % distinctHashes * 0x9e3779b1u; };
    std::mt19937 random(7);
    for (int step = 0; step < 3000; ++step) {
      const std::string name = "V" + std::to_string(random() % 300);
      const uint32_t scope = random() % 4;
      auto& holders = model[name];
      if (random() % 3 != 0 && !holders.count(scope)) {
        const uint32_t pos = nextPos[scope]++;
        names.at[{scope, pos}] = name;
        table.Add(LowerAscii(name), hashOf(name), Holder{scope, pos});
        holders[scope] = pos;
      } else if (holders.count(scope)) {
        table.Remove(hashOf(name), Holder{scope, holders[scope]});
        holders.erase(scope);
      }
      if (step % 500 != 499) continue;
      size_t held = 0;
      for (const auto& [n, byScope] : model) {
        const HolderSpan found = table.Find(LowerAscii(n), hashOf(n));
        ASSERT_EQ(found.size(), byScope.size()) << n;
        held += byScope.empty() ? 0 : 1;
        auto it = byScope.begin();
        for (const Holder& h : found) {
          EXPECT_EQ(h.scope, it->first) << n;
          EXPECT_EQ(h.pos, it->second) << n;
          ++it;
        }
      }
      EXPECT_EQ(table.size(), held);
    }
  }
}

TEST(NameTable, RenumberingMovesOneHolderOnly) {
  Names names;
  NameTable table(Names::Of, &names);
  // Both names share one hash; NAME is held by three scopes.
  for (uint32_t scope : {0u, 2u, 5u}) {
    names.at[{scope, 10}] = "NAME";
    table.Add("NAME", 42, Holder{scope, 10});
  }
  names.at[{2, 11}] = "OTHER";
  table.Add("OTHER", 42, Holder{2, 11});
  names.at.erase({2, 10});
  names.at[{2, 4}] = "NAME";
  table.Renumber(42, Holder{2, 10}, 4);
  const HolderSpan found = table.Find("name", 42);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found.begin()[0].pos, 10u);
  EXPECT_EQ(found.begin()[1].pos, 4u);
  EXPECT_EQ(found.begin()[2].pos, 10u);
  ASSERT_NE(found.In(2), nullptr);
  EXPECT_EQ(found.In(2)->pos, 4u);
  EXPECT_EQ(found.In(3), nullptr);
  const HolderSpan other = table.Find("other", 42);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other.back().pos, 11u);
}

}  // namespace
}  // namespace tw
