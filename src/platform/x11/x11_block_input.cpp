// Blocking the person's keyboards and pointers through XInput 2 grabs.
#include "platform/x11/x11_block_input.h"


#include <cstring>
#include <string>

namespace tw::platform::x11 {

namespace {
bool HasKeys(const XIDeviceInfo& device) {
  for (int i = 0; i < device.num_classes; ++i)
    if (device.classes[i]->type == XIKeyClass) return true;
  return false;
}
}  // namespace

InputBlocker::InputBlocker(Connection& connection) : m_connection(connection) {
  int event = 0, error = 0;
  if (!XQueryExtension(connection.display(), "XInputExtension", &m_xiOpcode, &event, &error)) {
    m_xiOpcode = -1;
    return;
  }
  int major = 2, minor = 0;
  if (XIQueryVersion(connection.display(), &major, &minor) != Success) m_xiOpcode = -1;
  m_handlerId = connection.AddEventHandler([this](XEvent& e) { OnEvent(e); });
}

InputBlocker::~InputBlocker() {
  Status ignored = Block(false);
  (void)ignored;
  if (m_handlerId) m_connection.RemoveEventHandler(m_handlerId);
}

Status InputBlocker::Block(bool block) {
  Display* d = m_connection.display();
  if (!block) {
    for (int id : m_grabbed) XIUngrabDevice(d, id, CurrentTime);
    m_grabbed.clear();
    XSync(d, False);
    return Status::Ok();
  }
  if (m_xiOpcode < 0) return Status::Fail(Failure::Unsupported, "Cannot block input: the X server has no XInput 2");
  if (blocked()) return Status::Ok();

  unsigned char keyBits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(keyBits, XI_KeyPress);
  XISetMask(keyBits, XI_KeyRelease);
  unsigned char pointerBits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(pointerBits, XI_ButtonPress);
  XISetMask(pointerBits, XI_ButtonRelease);
  XISetMask(pointerBits, XI_Motion);

  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(d, XIAllDevices, &count);
  std::string refused;
  for (int i = 0; i < count; ++i) {
    const XIDeviceInfo& dev = devices[i];
    // A slave grabbed through XInput 2 is shown floating (detached from its master) while the
    // grab lasts, so a device another program holds, or one a person floated, is a floating
    // slave: it is grabbed too, and one held elsewhere makes the block fail instead of being
    // skipped in silence.
    if (dev.use != XISlaveKeyboard && dev.use != XISlavePointer && dev.use != XIFloatingSlave) continue;
    bool keyboard = dev.use == XISlaveKeyboard || (dev.use == XIFloatingSlave && HasKeys(dev));
    // The engine's own synthetic input comes through the XTest devices: they stay free.
    if (std::strstr(dev.name, "XTEST")) continue;
    XIEventMask mask{dev.deviceid, static_cast<int>(sizeof keyBits), keyboard ? keyBits : pointerBits};

    int rc = XIGrabDevice(d, dev.deviceid, m_connection.root(), CurrentTime, kXNone, XIGrabModeAsync,
                          XIGrabModeAsync, False, &mask);
    if (rc == Success) {
      m_grabbed.push_back(dev.deviceid);
    } else {
      refused += refused.empty() ? "" : ", ";
      refused += dev.name;
    }
  }
  XIFreeDeviceInfo(devices);
  XSync(d, False);
  if (!refused.empty()) {
    Status ignored = Block(false);
    (void)ignored;
    return Status::Fail(Failure::SystemError, "Cannot block input: another program holds " + refused);
  }
  return Status::Ok();
}

void InputBlocker::OnEvent(XEvent& event) {
  if (!blocked() || event.type != GenericEvent || event.xcookie.extension != m_xiOpcode) return;
  Display* d = m_connection.display();
  if (!XGetEventData(d, &event.xcookie)) return;
  if (event.xcookie.evtype == XI_KeyPress) {
    const auto* key = static_cast<const XIDeviceEvent*>(event.xcookie.data);
    KeySym sym = XkbKeycodeToKeysym(d, static_cast<KeyCode>(key->detail), 0, 0);
    // The grabbed keyboards' keys reach no one else, so the stop and pause keys are seen here.
    if (sym == XK_Escape && (key->mods.effective & ShiftMask)) {
      XFreeEventData(d, &event.xcookie);
      m_connection.StopKeyPressed();
      return;
    }
    if (sym == XK_Pause) {
      XFreeEventData(d, &event.xcookie);
      m_connection.PauseKeyPressed();
      return;
    }
  }
  XFreeEventData(d, &event.xcookie);
}

}  // namespace tw::platform::x11
