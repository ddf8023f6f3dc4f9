// The dialog kept without a window: published properties by name, their text conversions and
// the aliases of item and line lists, as form text and the property commands use them.
#include <gtest/gtest.h>

#include "commands/dialogs/form_text.h"
#include "commands/dialogs/headless_dialog.h"

namespace tw::dialogs {
namespace {

HeadlessDialog Make() {
  FormTextResult r = ReadFormText(
      "object D: TForm\n"
      "  object E: TEdit\n  end\n"
      "  object M: tVRMemo\n    Lines.Strings = ('a' 'b')\n  end\n"
      "  object L: tVRListBox\n    Items.Strings = ('x' 'y' 'z')\n    ItemIndex = 2\n  end\n"
      "  object C: tVRComboBox\n    Items.Strings = ('p')\n  end\n"
      "  object R: tVRRadioGroup\n    Items.Strings = ('one' 'two')\n  end\n"
      "  object K: TCheckBox\n  end\n"
      "  object B: tVRButton\n  end\n"
      "  object P: TProgressBar\n  end\n"
      "end\n");
  EXPECT_TRUE(r.ok);
  return HeadlessDialog(r.root);
}

struct Case {
  const char* object;
  const char* property;
  const char* write;     // nullptr: only read
  bool accepted;
  const char* readBack;  // nullptr: no such property
};

TEST(HeadlessDialog, PropertiesByNameAsText) {
  const Case cases[] = {
      // The fresh dialog and defaults.
      {"", "Caption", nullptr, false, "CustomDialog"},
      {"", "ClientWidth", nullptr, false, "535"},
      {"", "ClientHeight", nullptr, false, "255"},
      {"", "Name", nullptr, false, "D"},
      {"E", "Text", nullptr, false, ""},
      {"e", "TEXT", "typed", true, "typed"},
      {"E", "Visible", nullptr, false, "True"},
      {"E", "Checked", nullptr, false, nullptr},
      {"E", "Sparkle", "1", false, nullptr},
      // Numbers: decimal or $hex, within 32 bits; Booleans by name in any case.
      {"E", "Left", "$10", true, "16"},
      {"E", "Left", "-3", true, "-3"},
      {"E", "Left", "12px", false, "-3"},
      {"E", "Left", "99999999999", false, "-3"},
      {"K", "Checked", "TRUE", true, "True"},
      {"K", "State", nullptr, false, "cbChecked"},
      {"K", "Checked", "maybe", false, "True"},
      // Enumerations, sets and colours.
      {"B", "BrowseStyle", "fbFolder", true, "fbFolder"},
      {"B", "BrowseStyle", "not a word", false, "fbFolder"},
      {"E", "Font.Style", "[fsBold, fsItalic]", true, "[fsBold,fsItalic]"},
      {"E", "Font.Style", "[fsBold,,]", false, "[fsBold,fsItalic]"},
      {"E", "Color", "clRed", true, "clRed"},
      {"E", "Color", "255", true, "255"},
      // Item and line lists under every name they go by, one item per line.
      {"M", "Text", nullptr, false, "a\r\nb"},
      {"M", "Lines", "one\ntwo\n", true, "one\r\ntwo"},
      {"L", "Items", nullptr, false, "x\r\ny\r\nz"},
      {"L", "Text", nullptr, false, "x\r\ny\r\nz"},
      {"L", "SelectedIndex", nullptr, false, "2"},
      {"L", "SelectedItems", nullptr, false, "z"},
      {"L", "SelectedItems", "x", false, "z"},
      {"C", "ListText", nullptr, false, "p"},
      {"R", "SelectedItem", nullptr, false, ""},
      {"R", "ItemIndex", "1", true, "1"},
      {"R", "SelectedItem", nullptr, false, "two"},
      {"P", "Max", nullptr, false, "100"},
      // Names stay unique.
      {"E", "Name", "M", false, "E"},
      {"Nobody", "Text", "x", false, nullptr},
  };
  HeadlessDialog d = Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.object) + "." + c.property + (c.write ? std::string(" := ") + c.write : ""));
    if (c.write) EXPECT_EQ(d.SetProperty(c.object, c.property, c.write), c.accepted);
    std::optional<std::string> v = d.GetProperty(c.object, c.property);
    if (c.readBack) {
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(*v, c.readBack);
    } else {
      EXPECT_FALSE(v.has_value());
    }
  }
}

TEST(HeadlessDialog, NeverShownAndClosedOnAModalShowing) {
  HeadlessDialog d = Make();
  EXPECT_EQ(d.Action(), "0");
  EXPECT_EQ(d.ShowModal(), 2);
  EXPECT_EQ(d.Action(), "2");
  EXPECT_FALSE(d.Visible());
  std::string reason;
  EXPECT_TRUE(d.BindEvent("B", "OnClick", {}, &reason));
  EXPECT_FALSE(d.BindEvent("B", "OnSparkle", {}, &reason));
  EXPECT_FALSE(reason.empty());
  ASSERT_EQ(d.Objects().size(), 8u);
  EXPECT_EQ(d.Objects()[2].second, "tVRListBox");
}

}  // namespace
}  // namespace tw::dialogs
