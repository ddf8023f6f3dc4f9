// SetObjectText, ObjectSendText and ObjectSendKeys: a control named by its handle.
#include "commands/controls/control_list.h"
#include "commands/controls/controls_family.h"
#include "commands/controls/key_feeder.h"
#include "commands/desktop_ready.h"
#include "interp/engine.h"
#include "interp/param_split.h"

namespace tw::controls {

namespace {

std::string Second(const std::vector<std::string>& f) { return f.size() > 1 ? f[1] : std::string(); }

}  // namespace

// Works through the accessibility interface, so no feed is opened here. A failed SetText goes to
// the step log and raises no script error, unlike a KeyFeederError in the two senders below.
void vrSetObjectText(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 2);
  const uint64_t handle = MyStrToInt(e.GetVariable(f[0]));
  platform::Status s = e.desktop().accessibility().SetText(handle, e.GetVariable(Second(f)));
  if (!s.ok()) e.LogStep("SetObjectText: " + s.message);
  LogNotes(e);
}

void vrSendTextToObject(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 2);
  const uint64_t handle = MyStrToInt(e.GetVariable(f[0]));
  const std::string text = e.GetVariable(Second(f));
  // Declared outside the try because the catch reads sErrMsg from it. When BeginFeed or SendText
  // throws, EndFeed is skipped and the destructor closes a feed that is still open.
  KeyFeeder feeder(e);
  try {
    feeder.BeginFeed(handle);
    feeder.SendText(text, true, true);
    feeder.EndFeed();
  } catch (const KeyFeederError&) {
    e.PerformError(feeder.sErrMsg);
  }
  LogNotes(e);
}

void vrSendKeysToObject(Engine& e, const std::string& params) {
  if (!DesktopReady(e)) return;
  std::vector<std::string> f = SplitPositional(params, 2);
  const uint64_t handle = MyStrToInt(e.GetVariable(f[0]));
  const std::vector<std::string> items = SplitDelimited(e.GetVariable(Second(f)));
  KeyFeeder feeder(e);
  try {
    feeder.BeginFeed(handle);
    // Modifier words send nothing by themselves: they set or clear bits here, and each later VK
    // item hands the mask to PostKey. With CTRL_DN, VK65, CTRL_UP the mask becomes 4, key 65 is
    // clicked with 4, and the mask returns to 0. Text items do not take the mask.
    uint8_t shift = 0;
    for (const std::string& raw : items) {
      const std::string item = e.GetVariable(raw);
      if (item == "SHIFT_DN") shift |= kFeedShift;
      else if (item == "ALT_DN") shift |= kFeedAlt;
      else if (item == "CTRL_DN") shift |= kFeedCtrl;
      else if (item == "SHIFT_UP") shift &= ~kFeedShift;
      else if (item == "ALT_UP") shift &= ~kFeedAlt;
      else if (item == "CTRL_UP") shift &= ~kFeedCtrl;
      else if (item.rfind("VK", 0) == 0) feeder.PostKey(static_cast<uint8_t>(MyStrToInt(item.substr(2))), KeyOperation::KeyClick, shift, false);
      else feeder.SendText(item, true, true);
      // Leaving the loop rather than returning still reaches EndFeed, so a stop closes the feed in
      // the ordinary way.
      if (e.StopRequested()) break;
    }
    feeder.EndFeed();
  } catch (const KeyFeederError&) {
    e.PerformError(feeder.sErrMsg);
  }
  LogNotes(e);
}

}  // namespace tw::controls
