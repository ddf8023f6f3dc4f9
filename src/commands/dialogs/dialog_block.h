// Reading a dialog block into the run's dialog list (both block styles).
#pragma once

#include <cstddef>
#include <string>

#include "commands/dialogs/dialog_list.h"

namespace tw {
class Engine;
}

namespace tw::dialogs {

// Dialog>name ... EndDialog>name: consumes the block from the run's pointer and leaves the
// pointer after its end line (or at the end of the script).
void ReadDialogBlock(Engine& e, const std::string& params);

// Names that repeat (without regard to case) among the tree's objects: the later object gets its
// class name without the first letter and the smallest free number from 2 on ("Edit2").
void RenameDuplicateObjects(platform::FormObject& root);

// Removes `from` and every object after it in reading order (reading stops at a fault).
void CutTreeAt(platform::FormObject& root, const platform::FormObject* from);

// The most objects a dialog holds: a window with many more overflows the toolkit's painting,
// which recurses once for each child over the area it paints.
constexpr size_t kMaxDialogObjects = 10000;
// Keeps the first `maxObjects` objects in reading order; true when there were more.
bool CutTreeBeyond(platform::FormObject& root, size_t maxObjects);

// Builds the window for a tree: the Ui's window, else a headless dialog (the reason kept).
void BuildWindow(Engine& e, DialogRecord& d, const platform::FormObject& form, const platform::DialogCallbacks& cb);

}  // namespace tw::dialogs
