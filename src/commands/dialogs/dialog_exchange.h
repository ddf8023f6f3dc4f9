// How an old-style dialog's objects exchange values with the variables named after them
// (dialog.object, dialog.object.ItemIndex, dialog.object.Items.Text), by each object's kind.
#pragma once

#include "commands/dialogs/dialog_list.h"

namespace tw {
class Engine;
}

namespace tw::dialogs {

// Before an old-style showing: each object's current value goes to its variable and its
// caption, text or items are replaced by their resolved values.
void PrepareShow(Engine& e, DialogRecord& d);

// Objects to variables; after a modal showing the objects are then set back to the values
// their variables held before.
void StoreResults(Engine& e, DialogRecord& d, bool afterModal);

// Variables to objects.
void FillFromVariables(Engine& e, DialogRecord& d);

}  // namespace tw::dialogs
