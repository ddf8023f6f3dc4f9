// The controls of a window as the control commands see them: the walk below a window or an
// object, a control's text, and finding one by caption or by class and instance.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility.h"

namespace tw {
class Engine;
}

namespace tw::controls {

using platform::AccessibleHandle;
using platform::AccessibleInfo;

// A control's text as scripts read it: the content of an editable field, otherwise its
// accessible name (a button's caption, a label's words), otherwise the text it shows. Walks
// that need it ask for platform::kFieldControlText.
std::string ControlText(const AccessibleInfo& info);

// Every control below `parent`: a top-level window's handle (its accessible objects) or an
// accessible object's handle (its descendants), in walk order. Empty when the parent names
// nothing or exposes nothing. The walk ends early on the stop request. Notes of the backend
// (applications that did not answer) go to the log.
std::vector<AccessibleInfo> ControlsBelow(Engine& e, uint64_t parent, uint32_t fields);

// The first control whose text, trimmed of blanks and tabs at both ends, equals `caption`
// exactly (case included); nullptr when none.
const AccessibleInfo* FindByCaption(const std::vector<AccessibleInfo>& controls, std::string_view caption);
// The `instance`-th control (from 1) of the class `classText` (see ClassMatches); nullptr when
// there are fewer, or `instance` is below 1.
const AccessibleInfo* FindByClass(const std::vector<AccessibleInfo>& controls, std::string_view classText,
                                  int64_t instance);

// Presses a control as a person would: its action ("click", "press", "activate", "toggle", else
// its first action), or without one a primary click on its centre through the pointer.
// False when neither could be done.
bool PressControl(Engine& e, const AccessibleInfo& control);

// Writes the backend's notes to the log.
void LogNotes(Engine& e);

}  // namespace tw::controls
