// Whether the machine has a way out: a default route over an interface other than loopback.
#pragma once

#include <string_view>

namespace tw::net {

// Reads the text of /proc/net/route: true when a line names an interface other than "lo" with
// destination 0.0.0.0, mask 0.0.0.0 and the route up (flag RTF_UP).
bool HasDefaultRoute(std::string_view procNetRoute);

// The same for the text of /proc/net/ipv6_route: destination :: with prefix length 0, up, not a
// reject route (the kernel lists "no route" as one), over an interface other than "lo".
bool HasDefaultRoute6(std::string_view procNetIpv6Route);

// HasDefaultRoute of this machine's /proc/net/route (and /proc/net/ipv6_route for IPv6-only
// machines); false when neither can be read.
bool MachineHasDefaultRoute();

}  // namespace tw::net
