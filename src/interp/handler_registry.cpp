// Command handlers, registered by name.
#include "interp/handler_registry.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "interp/text.h"

namespace tw {

namespace {
// Keeps the table from handler name to function and builds the one registry on first use. Names
// are upper-cased both when stored and when looked up, which makes lookups ignore case. The
// handler table is a static map behind Map(), shared by every HandlerRegistry object, while secret
// fields and hooks belong to the object itself.
std::unordered_map<std::string, HandlerFn>& Map() {
  static std::unordered_map<std::string, HandlerFn> map;
  return map;
}
}  // namespace

void HandlerRegistry::Add(const char* name, HandlerFn fn) {
  // emplace keeps an existing entry and reports false, so a duplicate is noticed before anything
  // is overwritten.
  if (!Map().emplace(UpperAscii(name), fn).second) {
    std::fprintf(stderr, "tarnwick: the handler %s is registered twice\n", name);
    std::abort();
  }
}

void HandlerRegistry::AddSecretField(const char* name, size_t index) { m_secretFields[UpperAscii(name)] = index; }

size_t HandlerRegistry::SecretField(std::string_view name) const {
  if (m_secretFields.empty()) return std::string::npos;
  auto it = m_secretFields.find(UpperAscii(name));
  return it == m_secretFields.end() ? std::string::npos : it->second;
}

HandlerFn HandlerRegistry::Find(std::string_view name) const {
  auto& m = Map();
  auto it = m.find(UpperAscii(name));
  return it == m.end() ? nullptr : it->second;
}

std::vector<std::string> HandlerRegistry::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, fn] : Map()) names.push_back(name);
  return names;
}

const HandlerRegistry& Handlers() {
  // Filled once, by the first caller. Registration code must not call Handlers() itself, as the
  // static is still being initialised then.
  static HandlerRegistry registry = [] {
    HandlerRegistry r;
    RegisterAllHandlers(r);
    return r;
  }();
  return registry;
}

}  // namespace tw
