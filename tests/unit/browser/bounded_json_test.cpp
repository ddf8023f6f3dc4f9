// What the browser sends is read with bounded nesting: a value nested 200,000 levels deep is
// refused without exhausting the stack, values within the bound arrive whole.
#include <gtest/gtest.h>

#include <string>

#include "commands/browser/bounded_json.h"
#include "commands/browser/page_scripts.h"
#include "commands/browser/target_list.h"

namespace tw::browser {
namespace {

std::string Nested(int depth, const std::string& inner) {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(BoundedJson, NestingUpToTheBoundIsReadDeeperIsRefused) {
  struct Case {
    std::string text;
    bool tooDeep;
    bool discarded;
  };
  const Case cases[] = {
      {R"({"id":1,"result":{"a":[1,2,{"b":"c"}]}})", false, false},
      {Nested(kMaxJsonDepth, "1"), false, false},
      {Nested(kMaxJsonDepth + 1, "1"), true, false},
      {"{\"id\":3,\"result\":" + Nested(200000, "") + "}", true, false},
      {std::string(300000, '['), true, true},  // unterminated as well as deep
      {"not json", false, true},
  };
  for (const Case& c : cases) {
    bool tooDeep = false;
    nlohmann::json value = ParseBoundedJson(c.text, tooDeep);
    EXPECT_EQ(tooDeep, c.tooDeep) << c.text.substr(0, 60);
    EXPECT_EQ(value.is_discarded(), c.discarded) << c.text.substr(0, 60);
    nlohmann::json copy = value;  // copying a kept value is safe
    (void)copy;
  }
  bool tooDeep = false;
  nlohmann::json answer = ParseBoundedJson(R"({"id":7,"result":{"result":{"type":"number","value":42}}})", tooDeep);
  EXPECT_EQ(answer["result"]["result"]["value"], 42);
}

// The page list of a hostile debugging port: too deep is no list at all.
TEST(BoundedJson, ADeepTargetListIsNoList) {
  EXPECT_FALSE(ParseTargetList(Nested(100000, "")).has_value());
  auto pages = ParseTargetList(R"([{"type":"page","id":"A1","url":"http://127.0.0.1/"}])");
  ASSERT_TRUE(pages.has_value());
  ASSERT_EQ(pages->size(), 1u);
  EXPECT_EQ((*pages)[0].id, "A1");
}

}  // namespace
}  // namespace tw::browser
