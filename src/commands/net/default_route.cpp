// Default routes from the kernel's routing tables.
#include "commands/net/default_route.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include "fileio/whole_file.h"

namespace tw::net {

bool HasDefaultRoute(std::string_view procNetRoute) {
  std::istringstream lines{std::string(procNetRoute)};
  std::string line;
  std::getline(lines, line);  // the column titles
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags, refCnt, use, metric, mask;
    if (!(fields >> iface >> destination >> gateway >> flags >> refCnt >> use >> metric >> mask)) continue;
    const unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
    if (iface != "lo" && destination == "00000000" && mask == "00000000" && (flagBits & 0x1)) return true;
  }
  return false;
}

// /proc/net/ipv6_route: destination (32 hex digits), prefix length, ..., flags (9th), device
// (10th).
bool HasDefaultRoute6(std::string_view text) {
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string dest, destLen, src, srcLen, next, metric, ref, use, flags, iface;
    if (!(fields >> dest >> destLen >> src >> srcLen >> next >> metric >> ref >> use >> flags >> iface)) continue;
    const unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
    // RTF_UP, and not a reject route (RTF_REJECT 0x0200), as the kernel lists for "no route".
    if (iface != "lo" && dest == std::string(32, '0') && destLen == "00" && (flagBits & 0x1) &&
        !(flagBits & 0x200))
      return true;
  }
  return false;
}

bool MachineHasDefaultRoute() {
  const fileio::ReadResult v4 = fileio::ReadWholeFile("/proc/net/route", 1 << 22);
  if (v4.ok() && HasDefaultRoute(v4.bytes)) return true;
  const fileio::ReadResult v6 = fileio::ReadWholeFile("/proc/net/ipv6_route", 1 << 22);
  return v6.ok() && HasDefaultRoute6(v6.bytes);
}

}  // namespace tw::net
