// The language's cursor names of X cursor names.
#include "platform/x11/x11_cursor_names.h"

namespace tw::platform::x11 {

namespace {
// Translates an X cursor name through a fixed table of aliases, in which several X names share one
// result: "xterm", "text" and "ibeam" all give "crIBEAM". CursorNameOf() walks the table from the
// top and falls back to a fixed string, so a lookup cannot fail. The table is constant and holds
// only string literals, so no state is kept between calls.
struct CursorAlias {
  std::string_view xName;
  const char* name;
};
// Core cursor font names and the freedesktop cursor theme names for the same shapes.
constexpr CursorAlias kAliases[] = {
    {"left_ptr", "crNORMAL"}, {"default", "crNORMAL"}, {"arrow", "crNORMAL"}, {"top_left_arrow", "crNORMAL"},
    {"xterm", "crIBEAM"}, {"text", "crIBEAM"}, {"ibeam", "crIBEAM"},
    {"watch", "crWAIT"}, {"wait", "crWAIT"},
    {"crosshair", "crCROSS"}, {"cross", "crCROSS"}, {"tcross", "crCROSS"},
    {"center_ptr", "crUP"}, {"up_arrow", "crUP"}, {"sb_up_arrow", "crUP"},
    {"bottom_right_corner", "crSIZENWSE"}, {"top_left_corner", "crSIZENWSE"}, {"nwse-resize", "crSIZENWSE"},
    {"size_fdiag", "crSIZENWSE"},
    {"bottom_left_corner", "crSIZENESW"}, {"top_right_corner", "crSIZENESW"}, {"nesw-resize", "crSIZENESW"},
    {"size_bdiag", "crSIZENESW"},
    {"sb_h_double_arrow", "crSIZEWE"}, {"ew-resize", "crSIZEWE"}, {"col-resize", "crSIZEWE"},
    {"size_hor", "crSIZEWE"}, {"left_side", "crSIZEWE"}, {"right_side", "crSIZEWE"},
    {"sb_v_double_arrow", "crSIZENS"}, {"ns-resize", "crSIZENS"}, {"row-resize", "crSIZENS"},
    {"size_ver", "crSIZENS"}, {"top_side", "crSIZENS"}, {"bottom_side", "crSIZENS"},
    {"fleur", "crSIZEALL"}, {"move", "crSIZEALL"}, {"all-scroll", "crSIZEALL"}, {"size_all", "crSIZEALL"},
    {"not-allowed", "crNO"}, {"crossed_circle", "crNO"}, {"circle", "crNO"}, {"no-drop", "crNO"},
    {"forbidden", "crNO"},
    {"hand2", "crHAND"}, {"hand1", "crHAND"}, {"hand", "crHAND"}, {"pointer", "crHAND"},
    {"pointing_hand", "crHAND"},
    {"left_ptr_watch", "crAPPSTARTING"}, {"progress", "crAPPSTARTING"}, {"half-busy", "crAPPSTARTING"},
    {"question_arrow", "crHELP"}, {"help", "crHELP"}, {"whats_this", "crHELP"}, {"left_ptr_help", "crHELP"},
};
}  // namespace

// The comparison is exact and case-sensitive: "hand2" gives "crHAND", while "Hand2" or a name with
// a suffix falls through to the fallback. Each X name stands in the table once, so the order of
// the rows does not affect the result; a second row for the same name would never be reached.
std::string CursorNameOf(std::string_view xName) {
  for (const CursorAlias& a : kAliases)
    if (a.xName == xName) return a.name;
  return "Unknown Cursor";
}

}  // namespace tw::platform::x11
