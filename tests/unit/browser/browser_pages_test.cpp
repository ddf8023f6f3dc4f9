// The browser family's pure parts: the target list, the choice of a page, the argument placed
// into page scripts, and the reading of the page's answers.
#include <gtest/gtest.h>

#include "commands/browser/page_scripts.h"
#include "commands/browser/target_list.h"

namespace tw::browser {
namespace {

TEST(BrowserTargets, KeepsPagesWithSafeIdsInTheBrowsersOrder) {
  const char* list = R"([
    {"type": "page", "id": "AB12", "url": "http://127.0.0.1/One"},
    {"type": "service_worker", "id": "W1", "url": "http://127.0.0.1/one/sw.js"},
    {"type": "browser_ui", "id": "U1", "url": "chrome://omnibox-popup.top-chrome/"},
    {"type": "page", "id": "../../json/close/AB12", "url": "http://127.0.0.1/one"},
    {"type": "page", "id": "a b", "url": "http://127.0.0.1/one"},
    {"type": "page", "id": "", "url": "http://127.0.0.1/one"},
    {"type": "page", "id": 7, "url": "http://127.0.0.1/one"},
    {"type": "page", "id": "CD-3_4.5"},
    "not an object",
    {"type": "page", "id": "EF56", "url": "http://127.0.0.1/two?x=ONE"}
  ])";
  auto pages = ParseTargetList(list);
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 2u);
  EXPECT_EQ((*pages)[0].id, "AB12");
  EXPECT_EQ((*pages)[1].id, "EF56");

  struct Case {
    const char* text;
    const char* id;  // nullptr: no page
  } cases[] = {
      {"one", "AB12"},     // case aside, the first in the list wins
      {"x=one", "EF56"},   // only the second holds it
      {"", "AB12"},        // an empty text is in every address
      {"three", nullptr},  //
      {"sw.js", nullptr},  // workers are no pages
  };
  for (const Case& c : cases) {
    const PageTarget* page = FirstPageWithUrl(*pages, c.text);
    EXPECT_EQ(page ? page->id : "(none)", c.id ? c.id : "(none)") << c.text;
  }

  for (const char* broken : {"", "{}", "[", "null", "<html>not json</html>"})
    EXPECT_FALSE(ParseTargetList(broken)) << broken;
}

// The argument is the only place where a script's texts enter the page: it must be JSON that
// reads back as the same texts and holds nothing a JavaScript parser could take for the end of
// a string (raw line separators, non-ASCII).
TEST(BrowserScripts, TextsEnterThePageAsPlainAsciiJson) {
  const std::string hostile[] = {
      "\"]}); alert(1); //",
      "'); alert(1); ('",
      "back\\slash \\\" \\u0022",
      "</script><script>alert(1)</script>",
      "line\nbreak\rreturn\ttab",
      "separators \xE2\x80\xA8 and \xE2\x80\xA9",
      "Grüße \xF0\x9F\x98\x80",
      std::string("nul\0inside", 10),
  };
  for (const std::string& text : hostile) {
    const std::string argument = ScriptArgument({{"tag", text}});
    for (unsigned char c : argument) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << argument;
    EXPECT_EQ(nlohmann::json::parse(argument)["tag"], text) << argument;
  }
  // Bytes that are no UTF-8 are replaced instead of ending the command.
  const std::string argument = ScriptArgument({{"tag", "bad \xFF\xFE byte"}});
  EXPECT_EQ(nlohmann::json::parse(argument)["tag"], "bad \xEF\xBF\xBD\xEF\xBF\xBD byte");

  const std::string script = TagEventScript("\"tag", 2, AttributeFilter{"a", "b"}, TagEvent{true, false, "v"});
  EXPECT_EQ(script.rfind("})("), script.find("})("));  // one application of one function
  EXPECT_NE(script.find(ScriptArgument({{"click", true}, {"filter", {{"name", "a"}, {"value", "b"}}},
                                        {"focus", false}, {"index", 2}, {"pendingKey", "tarnwick.pendingNavigation"},
                                        {"tag", "\"tag"}, {"value", "v"}})),
            std::string::npos);
}

TEST(BrowserScripts, ParametersReadAsScriptsWriteThem) {
  EXPECT_EQ(ContentKindOf("H"), ContentKind::InnerHtml);
  EXPECT_EQ(ContentKindOf("O"), ContentKind::OuterHtml);
  for (const char* other : {"h", "o", "T", "", "HH", " H"}) EXPECT_EQ(ContentKindOf(other), ContentKind::InnerText) << other;

  struct Case {
    const char* text;
    const char* name;
    const char* value;
  } cases[] = {
      {"class=price", "class", "price"},
      {"data-x=a=b", "data-x", "a=b"},  // split at the first "="
      {"id=", "id", ""},
      {"name", "name", ""},
      {"=x", "", "x"},
  };
  for (const Case& c : cases) {
    const AttributeFilter f = ParseAttributeFilter(c.text);
    EXPECT_EQ(f.name, c.name) << c.text;
    EXPECT_EQ(f.value, c.value) << c.text;
  }
}

TEST(BrowserScripts, AnswersOfThePage) {
  using nlohmann::json;
  std::string error;
  auto value = EvaluatedValue(json::parse(R"({"result": {"type": "object", "value": ["a", 5, null, "b"]}})"), error);
  ASSERT_TRUE(value);
  EXPECT_EQ(ContentTexts(*value), (std::vector<std::string>{"a", "", "", "b"}));
  EXPECT_FALSE(ContentTexts(json::parse(R"({"a": 1})")));

  EXPECT_FALSE(EvaluatedValue(
      json::parse(R"({"result": {}, "exceptionDetails": {"text": "Uncaught", "exception": {"description": "TypeError: x"}}})"),
      error));
  EXPECT_EQ(error, "the page's script failed: TypeError: x");
  EXPECT_FALSE(EvaluatedValue(json::parse(R"({"exceptionDetails": {"text": "Uncaught", "exception": 3}})"), error));
  EXPECT_EQ(error, "the page's script failed: Uncaught");
  EXPECT_FALSE(EvaluatedValue(json::parse(R"({"result": {"type": "undefined"}})"), error));
  EXPECT_FALSE(EvaluatedValue(json::parse("[]"), error));

  struct Case {
    const char* state;
    const char* targetUrl;
    bool loading;
  } cases[] = {
      {R"({"ready": "complete", "pending": false, "address": "http://h/a"})", "http://h/a", false},
      {R"({"ready": "interactive", "pending": false, "address": "http://h/a"})", "http://h/a", true},
      {R"({"ready": "loading", "pending": false, "address": "http://h/a"})", "http://h/a", true},
      {R"({"ready": "complete", "pending": true, "address": "http://h/a"})", "http://h/a", true},
      // A new page still shows its first, empty document.
      {R"({"ready": "complete", "pending": false, "address": "about:blank"})", "http://h/b", true},
      {R"({"ready": "complete", "pending": false, "address": "about:blank"})", "about:blank", false},
      // Answers a hostile page could twist are read as "still loading", never thrown.
      {R"({"ready": 4, "pending": false, "address": "http://h/a"})", "http://h/a", true},
      {R"({"ready": "complete", "pending": "no", "address": "http://h/a"})", "http://h/a", true},
      {R"("complete")", "http://h/a", true},
  };
  for (const Case& c : cases) EXPECT_EQ(PageIsLoading(json::parse(c.state), c.targetUrl), c.loading) << c.state;
}

}  // namespace
}  // namespace tw::browser
