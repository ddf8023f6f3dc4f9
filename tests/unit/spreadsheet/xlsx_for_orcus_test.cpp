// The rewrite of workbook archives for liborcus: absolute part names made relative, inline
// strings moved into the shared strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/spreadsheet/xlsx_for_orcus.h"

namespace tw::spreadsheet {
namespace {

// Pins three text rewrites by comparing whole strings. RelativeTarget takes a folder and a target;
// RelativeRelationships treats the targets inside a relationship part the same way, with the
// folder taken from the part's own path. SharedInlineStrings returns the changed sheet and appends
// the strings it takes out to the caller's vector.
TEST(XlsxForOrcus, AbsoluteTargetsBecomeRelativeToTheirPart) {
  struct Case {
    const char* from;
    const char* target;
    const char* relative;
  } cases[] = {
      {"", "/xl/workbook.xml", "xl/workbook.xml"},
      {"xl", "/xl/worksheets/sheet1.xml", "worksheets/sheet1.xml"},
      {"xl", "/xl/sharedStrings.xml", "sharedStrings.xml"},
      {"xl/worksheets", "/xl/drawings/drawing1.xml", "../drawings/drawing1.xml"},
      {"xl/worksheets", "/docProps/app.xml", "../../docProps/app.xml"},
      {"xl", "worksheets/sheet1.xml", "worksheets/sheet1.xml"},  // relative already
      {"xl", "https://example.org/x", "https://example.org/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(RelativeTarget(c.from, c.target), c.relative) << c.from << " " << c.target;
}

TEST(XlsxForOrcus, RelationshipPartsOfEachFolder) {
  // Targets count from the folder that holds _rels, here xl, not from _rels itself. Both kinds of
  // quotes are handled and kept.
  EXPECT_EQ(RelativeRelationships("xl/_rels/workbook.xml.rels",
                                  "<R Id=\"a\" Target=\"/xl/worksheets/sheet1.xml\"/><R Target='/xl/styles.xml'/>"),
            "<R Id=\"a\" Target=\"worksheets/sheet1.xml\"/><R Target='styles.xml'/>");
  // The package's own relationships start at the root, so only the leading slash goes.
  EXPECT_EQ(RelativeRelationships("_rels/.rels", "<R Target=\"/xl/workbook.xml\"/>"), "<R Target=\"xl/workbook.xml\"/>");
  EXPECT_EQ(RelativeRelationships("xl/worksheets/_rels/sheet1.xml.rels", "<R Target=\"/xl/media/a.png\"/>"),
            "<R Target=\"../media/a.png\"/>");
  // An attribute that never closes is left as it is.
  EXPECT_EQ(RelativeRelationships("_rels/.rels", "<R Target=\"/xl/workbook.xml"), "<R Target=\"/xl/workbook.xml");
}

TEST(XlsxForOrcus, InlineStringsJoinTheSharedStrings) {
  // The new index is the base plus the position in this vector. With base 5 and one entry already
  // there, the first string gets 5 + 1 = 6 and the next 7.
  std::vector<std::string> shared{"earlier"};
  const std::string sheet =
      "<row><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c><c r=\"B1\"><v>2</v></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><r><t>rich</t></r><r><t> text</t></r></is></c></row>";
  EXPECT_EQ(SharedInlineStrings(sheet, 5, shared),
            "<row><c r=\"A1\" t=\"s\"><v>6</v></c><c r=\"B1\"><v>2</v></c>"
            "<c r=\"C1\" t=\"s\"><v>7</v></c></row>");
  // What stood between the is tags is stored with its markup, so rich text runs survive.
  EXPECT_EQ(shared, (std::vector<std::string>{"earlier", "<t>Name</t>", "<r><t>rich</t></r><r><t> text</t></r>"}));
  // A cell marked inline but holding no text of its own keeps its mark.
  std::vector<std::string> none;
  // The second cell is the reverse case: text without the inline mark. It is left alone too, and
  // nothing is added to the vector.
  EXPECT_EQ(SharedInlineStrings("<c t=\"inlineStr\"></c><c><is><t>x</t></is></c>", 0, none),
            "<c t=\"inlineStr\"></c><c><is><t>x</t></is></c>");
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace tw::spreadsheet
