// The simulated desktop.
#include "platform/sim/sim_desktop.h"

namespace tw::platform::sim {

// FIXME: the simulated desktop itself.
std::unique_ptr<SimDesktop> SimDesktop::FromText(const std::string&, std::string& error) {
  error = "the simulated desktop is not built yet";
  return nullptr;
}

std::unique_ptr<SimDesktop> SimDesktop::Load(const std::string& path, std::string& error) {
  return FromText(std::string(), error);
}

}  // namespace tw::platform::sim
