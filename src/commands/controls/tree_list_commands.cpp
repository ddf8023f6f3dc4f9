// Finding a tree node or a list row of another program by its text.
#include <string>
#include <vector>

#include "commands/controls/item_handlers.h"
#include "commands/controls/item_lookup.h"
#include "commands/desktop_ready.h"
#include "commands/windows/window_lookup.h"
#include "interp/engine.h"
#include "interp/param_split.h"
#include "interp/variable_store.h"

namespace tw::controls {

namespace {

std::string Field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

// The control named by the window, class and instance fields; 0 when the window or the control
// is not there.
platform::AccessibleHandle ControlOf(Engine& e, const std::vector<std::string>& f) {
  windows::WindowLookup w = windows::LookUpWindow(e, e.GetVariable(Field(f, 0)));
  if (!w.present || w.handle == 0) return 0;
  const std::string roleText = e.GetVariable(Field(f, 1));
  const int instance = MyStrToIntSigned(e.GetVariable(Field(f, 2)));
  return NthControlOfRole(e, w.handle, roleText, instance);
}

}  // namespace

// GetTreeNode>window,class,instance,text,partial flag,case flag,index variable,handle variable
// The index counts the rows a person sees from the top (collapsed branches left out), from 0.
void vrGetTreeNode(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 8);
  const std::string indexName = Field(f, 6), handleName = Field(f, 7);
  const platform::AccessibleHandle tree = ControlOf(e, f);
  if (tree == 0) {
    e.PutVariable(indexName, "-1");
    e.PutVariable(handleName, "0");
    return;
  }
  const std::string search = e.GetVariable(Field(f, 3));
  const bool partial = e.GetVariable(Field(f, 4)) == "1";
  const bool withCase = e.GetVariable(Field(f, 5)) == "1";
  const std::vector<std::string> rows = DisplayedTreeRows(e, tree);
  int index = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (ItemTextMatches(rows[i], search, partial, withCase)) {
      index = static_cast<int>(i);
      break;
    }
  }
  e.PutVariable(indexName, std::to_string(index));
  e.PutVariable(handleName, std::to_string(tree));
}

// GetListItem>window,class,instance,text,column,partial flag,case flag,index variable,handle variable
void vrGetListIndex(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 9);
  const std::string indexName = Field(f, 7), handleName = Field(f, 8);
  const platform::AccessibleHandle list = ControlOf(e, f);
  if (list == 0) {
    e.PutVariable(indexName, "0");
    e.PutVariable(handleName, "0");
    return;
  }
  const std::string search = e.GetVariable(Field(f, 3));
  const int column = MyStrToIntSigned(e.GetVariable(Field(f, 4)));
  const bool partial = e.GetVariable(Field(f, 5)) == "1";
  const bool withCase = e.GetVariable(Field(f, 6)) == "1";
  const std::vector<std::optional<std::string>> rows = ListColumnTexts(e, list, column);
  int index = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] && ItemTextMatches(*rows[i], search, partial, withCase)) {
      index = static_cast<int>(i);
      break;
    }
  }
  e.PutVariable(indexName, std::to_string(index));
  e.PutVariable(handleName, std::to_string(list));
}

}  // namespace tw::controls
