// AT-SPI's state numbers, interface names and role numbers in the desktop's words.
#include "platform/x11/x11_accessibility_names.h"

#include <atspi/atspi.h>

#include <array>
#include <utility>

#include "platform/accessibility.h"

namespace tw::platform::x11 {

namespace {

// Translates AT-SPI's numbers and names through two constant tables, and role numbers through
// libatspi with a store of names already fetched. The tables are searched in full order, and
// several AT-SPI states may lead to one bit: ENABLED and SENSITIVE both set kStateEnabled.
constexpr std::pair<AtspiStateType, uint32_t> kStateMap[] = {
    {ATSPI_STATE_ENABLED, kStateEnabled},       {ATSPI_STATE_SENSITIVE, kStateEnabled},
    {ATSPI_STATE_VISIBLE, kStateVisible},       {ATSPI_STATE_SHOWING, kStateShowing},
    {ATSPI_STATE_FOCUSABLE, kStateFocusable},   {ATSPI_STATE_FOCUSED, kStateFocused},
    {ATSPI_STATE_CHECKABLE, kStateCheckable},   {ATSPI_STATE_CHECKED, kStateChecked},
    {ATSPI_STATE_INDETERMINATE, kStateIndeterminate}, {ATSPI_STATE_PRESSED, kStatePressed},
    {ATSPI_STATE_SELECTABLE, kStateSelectable}, {ATSPI_STATE_SELECTED, kStateSelected},
    {ATSPI_STATE_EXPANDABLE, kStateExpandable}, {ATSPI_STATE_EXPANDED, kStateExpanded},
    {ATSPI_STATE_COLLAPSED, kStateCollapsed},   {ATSPI_STATE_EDITABLE, kStateEditable},
    {ATSPI_STATE_MULTI_LINE, kStateMultiLine},  {ATSPI_STATE_ACTIVE, kStateActive},
    {ATSPI_STATE_DEFUNCT, kStateDefunct},
};

// Names stand without the prefix, which InterfaceBit strips first, and are compared whole, so
// "EditableText" does not also match "Text".
constexpr std::pair<std::string_view, uint32_t> kInterfaceMap[] = {
    {"Action", kIfaceAction},       {"Component", kIfaceComponent}, {"Text", kIfaceText},
    {"EditableText", kIfaceEditableText}, {"Selection", kIfaceSelection}, {"Table", kIfaceTable},
    {"TableCell", kIfaceTableCell}, {"Value", kIfaceValue},
};

}  // namespace

uint32_t StateBits(uint64_t atspiStates) {
  uint32_t bits = 0;
  for (const auto& [type, bit] : kStateMap) {
    // Shifting a 64-bit value by 64 or more is undefined, hence the bound on `type`.
    if (type < 64 && (atspiStates >> type) & 1u) bits |= bit;
  }
  return bits;
}

uint32_t InterfaceBit(std::string_view name) {
  constexpr std::string_view kPrefix = "org.a11y.atspi.";
  // substr stops at the end of a shorter name, so such a name just fails to match the prefix.
  if (name.substr(0, kPrefix.size()) == kPrefix) name.remove_prefix(kPrefix.size());
  for (const auto& [iface, bit] : kInterfaceMap) {
    if (name == iface) return bit;
  }
  return 0;
}

std::optional<std::string> RoleName(uint32_t role) {
  // Kept once per role: the library hands out a fresh copy on every call.
  static std::array<std::string, ATSPI_ROLE_COUNT> names;
  // Kept apart from the names, so that a role whose name came back empty is not asked for again.
  static std::array<bool, ATSPI_ROLE_COUNT> known{};
  // Must come before the arrays are indexed, as `role` comes straight from an application's
  // answer.
  if (role >= ATSPI_ROLE_COUNT || role == ATSPI_ROLE_EXTENDED) return std::nullopt;
  if (!known[role]) {
    gchar* name = atspi_role_get_name(static_cast<AtspiRole>(role));
    names[role] = name ? name : "";
    g_free(name);
    known[role] = true;
  }
  return names[role];
}

}  // namespace tw::platform::x11
