// How AT-SPI's state numbers, interface names and role numbers read as the desktop's words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw::platform::x11 {

// AccessibleState bits of an AT-SPI state set given as its 64 bits (bit n set: state number n).
uint32_t StateBits(uint64_t atspiStates);
// The AccessibleInterface bit of an interface name, with or without the "org.a11y.atspi." prefix;
// 0 for interfaces the desktop does not use.
uint32_t InterfaceBit(std::string_view name);
// The role's name as AT-SPI spells it ("push button"); nothing for roles outside AT-SPI's list
// (the extended role among them), whose names only their application knows.
std::optional<std::string> RoleName(uint32_t role);

}  // namespace tw::platform::x11
