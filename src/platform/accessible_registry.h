// Handles of accessible objects: one decimal number per object, kept while the object lives and
// never given to another object. Backends key objects by whatever names them for good (on AT-SPI
// the application's bus name and the object's path) and keep one backend value per handle.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/accessibility.h"

namespace tw::platform {

template <class Value>
class AccessibleRegistry {
 public:
  // The handle of the object named `key`, given out now when the object is new; `value` is kept
  // for a new handle (an existing handle keeps the value it has).
  AccessibleHandle HandleFor(const std::string& key, Value value) {
    auto found = m_byKey.find(key);
    if (found != m_byKey.end()) return found->second;
    AccessibleHandle handle = m_next++;
    m_byKey.emplace(key, handle);
    m_entries.emplace(handle, Entry{key, std::move(value)});
    return handle;
  }
  // The value kept for `handle`; nullptr when the handle names no live object.
  Value* Find(AccessibleHandle handle) {
    auto found = m_entries.find(handle);
    return found == m_entries.end() ? nullptr : &found->second.value;
  }
  // The object has gone: its handle names nothing from now on, and an object that later appears
  // under the same key gets a new handle.
  void Forget(AccessibleHandle handle) {
    auto found = m_entries.find(handle);
    if (found == m_entries.end()) return;
    m_byKey.erase(found->second.key);
    m_entries.erase(found);
  }
  // Forgets every object whose key starts with `prefix` (an application that has gone).
  template <class OnForget>
  void ForgetPrefix(const std::string& prefix, OnForget onForget) {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
      if (it->second.key.compare(0, prefix.size(), prefix) == 0) {
        onForget(it->second.value);
        m_byKey.erase(it->second.key);
        it = m_entries.erase(it);
      } else {
        ++it;
      }
    }
  }
  template <class Fn>
  void ForEach(Fn fn) {
    for (auto& [handle, entry] : m_entries) fn(handle, entry.value);
  }
  size_t Size() const { return m_entries.size(); }

 private:
  struct Entry {
    std::string key;
    Value value;
  };
  AccessibleHandle m_next = kFirstAccessibleHandle;
  std::unordered_map<std::string, AccessibleHandle> m_byKey;
  std::unordered_map<AccessibleHandle, Entry> m_entries;
};

}  // namespace tw::platform
