// The form tree's housekeeping before a dialog is built: repeated names renamed, and a tree cut
// after its first objects in reading order.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/dialogs/dialog_block.h"
#include "interp/text.h"

namespace tw::dialogs {
namespace {

using platform::FormObject;

// Builds small form trees by hand, runs RenameDuplicateObjects or CutTreeBeyond on them in place,
// and compares the names left afterwards. Obj makes one node from a name, a class and its
// children. Names flattens a tree depth first, a parent before its children, which is the reading
// order both functions are checked against. The root is left out of that list, so an expected list
// starts with the root's first child.
FormObject Obj(std::string name, std::string cls, std::vector<FormObject> children = {}) {
  FormObject o;
  o.name = std::move(name);
  o.className = std::move(cls);
  o.children = std::move(children);
  return o;
}

void Names(const FormObject& o, std::vector<std::string>& out) {
  for (const FormObject& c : o.children) {
    out.push_back(c.name);
    Names(c, out);
  }
}

std::vector<std::string> Names(const FormObject& root) {
  std::vector<std::string> out;
  Names(root, out);
  return out;
}

TEST(RenameDuplicateObjects, LaterObjectsTakeTheSmallestFreeNumber) {
  // "Edit2" is taken by a later object, so the repeated "Name" becomes "Edit3"; case does not
  // make a name new; unnamed objects stay unnamed.
  FormObject root = Obj("F", "TForm",
                        {Obj("Name", "TEdit"), Obj("Panel", "TPanel", {Obj("NAME", "TEdit"), Obj("", "TLabel")}),
                         Obj("Edit2", "TEdit"), Obj("name", "TEdit"), Obj("", "TLabel")});
  RenameDuplicateObjects(root);
  EXPECT_EQ(Names(root), (std::vector<std::string>{"Name", "Panel", "Edit3", "", "Edit2", "Edit4", ""}));
}

TEST(RenameDuplicateObjects, ManyRepeatsGetConsecutiveNumbers) {
  FormObject root = Obj("F", "TForm");
  // Restarting the search for a free number at 2 for each object would take about 200 million
  // tries here, so a slow numbering scheme shows up as a slow test.
  for (int i = 0; i < 20000; ++i) root.children.push_back(Obj("Same", "TLabel"));
  RenameDuplicateObjects(root);
  const std::vector<std::string> names = Names(root);
  ASSERT_EQ(names.size(), 20000u);
  EXPECT_EQ(names[0], "Same");
  EXPECT_EQ(names[1], "Label2");
  // The first object keeps its name, so the object at index i gets the number i + 1, put after its
  // class name without the "T".
  EXPECT_EQ(names[19999], "Label20000");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

TEST(CutTreeBeyond, KeepsTheFirstObjectsInReadingOrder) {
  const FormObject tree = Obj("F", "TForm",
                              {Obj("A", "TPanel", {Obj("A1", "TEdit"), Obj("A2", "TPanel", {Obj("A21", "TEdit")})}),
                               Obj("B", "TEdit"), Obj("C", "TEdit")});
  struct Case {
    // Counts objects below the root: 0 leaves a bare root, and 6, the size of the whole tree, cuts
    // nothing.
    size_t keep;
    bool cut;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {0, true, {}},
      {1, true, {"A"}},
      {3, true, {"A", "A1", "A2"}},
      {4, true, {"A", "A1", "A2", "A21"}},
      {5, true, {"A", "A1", "A2", "A21", "B"}},
      {6, false, {"A", "A1", "A2", "A21", "B", "C"}},
      {100, false, {"A", "A1", "A2", "A21", "B", "C"}},
  };
  for (const Case& c : cases) {
    // The cut works in place, so each case starts from a fresh copy of the tree.
    FormObject root = tree;
    EXPECT_EQ(CutTreeBeyond(root, c.keep), c.cut) << c.keep;
    EXPECT_EQ(Names(root), c.names) << c.keep;
  }
}

}  // namespace
}  // namespace tw::dialogs
