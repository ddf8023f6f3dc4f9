// Handlers of the environment family: reading and setting the process environment.
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/families.h"
#include "interp/engine.h"
#include "interp/param_split.h"

namespace tw {

namespace {

// GetEnvVar>name,result: the empty text when the variable is not defined.
void vrGetEnvVar(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 2);
  if (f.size() < 2) return;
  const char* value = std::getenv(e.GetVariable(f[0]).c_str());
  e.PutVariable(f[1], value ? value : "");
}

// SetEnvVar>name,value: changes the engine's own environment, which programs started later
// inherit. A name the system refuses (empty, or containing "=") changes nothing.
void vrPutEnvVar(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 2);
  if (f.size() < 2) return;
  const std::string name = e.GetVariable(f[0]);
  const std::string value = e.GetVariable(f[1]);
  setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace

void RegisterEnvironmentHandlers(HandlerRegistry& r) {
  static const HandlerDef kHandlers[] = {
      {"vrGetEnvVar", vrGetEnvVar},
      {"vrPutEnvVar", vrPutEnvVar},
  };
  r.Add(kHandlers);
}

}  // namespace tw
