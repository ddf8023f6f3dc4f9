// The pure rules of the tray and pop-up menu commands.
#include "commands/dialogs/tray_params.h"

#include <gtest/gtest.h>

namespace tw::dialogs {
namespace {

// Checks four helpers that work on plain text, without a tray icon or menu: ParseBoolean,
// SplitMenuItems, IsTrayEvent and EventErrorText. Tables pair each input with its result, and the
// brackets in the failure output make blanks and empty texts visible.
TEST(TrayParams, VisibilityIsABooleanOrANumber) {
  struct Case {
    const char* text;
    // nullopt means the text is neither a Boolean nor a number, which is kept apart from false.
    // "nan", "inf" and "0x1" belong here, though strtod would read them as numbers.
    std::optional<bool> want;
  };
  const Case cases[] = {
      {"true", true},    {"TRUE", true},    {"False", false}, {"0", false},    {"1", true},
      {"-1", true},      {"2.5", true},     {"0.0", false},   {" 0 ", false},  {"yes", std::nullopt},
      {"", std::nullopt}, {"1x", std::nullopt}, {"nan", std::nullopt}, {"0x1", std::nullopt},
      {"inf", std::nullopt}, {"t", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseBoolean(c.text), c.want) << "[" << c.text << "]";
}

TEST(TrayParams, MenuCaptionsKeepTheirBlanks) {
  struct Case {
    const char* text;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"Open;Save;Exit", {"Open", "Save", "Exit"}},
      {" Open ; Save", {" Open ", " Save"}},
      {"One", {"One"}},
      {"", {}},
      {"a;;b;", {"a", "", "b", ""}},
      {"-;x", {"-", "x"}},
  };
  // Empty parts count, so "a;;b;" gives four captions, but an empty text gives none instead of one
  // empty caption.
  for (const Case& c : cases) EXPECT_EQ(SplitMenuItems(c.text), c.want) << "[" << c.text << "]";
}

TEST(TrayParams, TheEventsOfATrayIcon) {
  for (const char* e : {"OnClick", "ondblclick", "OnMouseDown", "ONMOUSEUP", "OnMouseMove", " OnClick "})
    EXPECT_TRUE(IsTrayEvent(e)) << e;
  // The whole name must match, including "On" and with nothing after it.
  for (const char* e : {"Click", "OnChange", "OnKeyDown", "", "OnClickX"}) EXPECT_FALSE(IsTrayEvent(e)) << e;
  EXPECT_EQ(EventErrorText("OnFoo", "The tray icon has no such event"),
            "Error creating event: OnFoo. The tray icon has no such event");
}

}  // namespace
}  // namespace tw::dialogs
