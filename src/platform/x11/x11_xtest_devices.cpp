// The engine's synthetic devices.
#include "platform/x11/x11_xtest_devices.h"

#include <cstring>

namespace tw::platform::x11 {

// Lists the XInput devices and takes the first attached slave of the wanted kind with "XTEST" in
// its name; 0 can mean none because XInput reserves that id for XIAllDevices.
int XTestDeviceId(Display* display, bool keyboard) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return 0;
  int major = 2, minor = 0;
  // XInput 2 expects a client to announce its version before other requests such as XIQueryDevice.
  if (XIQueryVersion(display, &major, &minor) != Success) return 0;
  int count = 0, id = 0;
  XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
  for (int i = 0; i < count && !id; ++i)
    if (devices[i].use == (keyboard ? XISlaveKeyboard : XISlavePointer) && std::strstr(devices[i].name, "XTEST"))
      id = devices[i].deviceid;
  XIFreeDeviceInfo(devices);
  return id;
}

}  // namespace tw::platform::x11
