// The events of dialog objects that scripts bind handlers to: which class has which event,
// and the filter that turns Qt's mouse, key and focus events into them.
#pragma once

#include <QObject>
#include <string>
#include <string_view>

#include "platform/dialogs.h"

namespace tw::platform::qt {

class QtDialog;
struct DialogObject;

// The filter installed on every widget of the dialog (owned by parent). It also keeps aligned
// children in place when their container changes size.
QObject* MakeEventFilter(QtDialog& dialog, QObject* parent);

// Binds a handler to a published event of the object, replacing an earlier one; false with
// the reason when the object's class has no such event.
bool BindObjectEvent(QtDialog& dialog, DialogObject& object, std::string_view event, DialogEventHandler handler,
                     std::string* reason);

}  // namespace tw::platform::qt
