// Reading every accessible object below a frame in few round trips: the application's own cache
// of its objects (one call), the live objects wherever that cache is incomplete, and the calls
// that remain sent ahead of their answers.
#pragma once

#include <dbus/dbus.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/accessibility.h"

namespace tw::platform::x11 {

struct TreeObject {
  std::string bus;   // the application's bus name
  std::string path;  // the object's path in it
  // Everything but handle and parent, which the caller gives out.
  AccessibleInfo info;
  int parent = -1;  // position of the parent in the list; -1 below the frame
};

struct TreeRequest {
  DBusConnection* appBus = nullptr;     // the connection to the frame's application
  DBusConnection* sharedBus = nullptr;  // the accessibility bus, for objects of other applications
  std::string appName;                  // the application's bus name
  std::string framePath;
  uint32_t fields = 0;  // AccessibleField bits
  int timeoutMs = 1000;
  size_t maxObjects = 100000;
  int maxChildren = 10000;  // children read per object
};

// The objects below the frame in walk order (depth first, children in index order); objects that
// do not answer are left out with their descendants. A `stop` that answers true ends the read
// with the objects completed so far.
std::vector<TreeObject> ReadTree(const TreeRequest& request, const StopCheck& stop);

}  // namespace tw::platform::x11
