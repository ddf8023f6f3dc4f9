// The title list window searches walk.
#include "commands/windows/title_list.h"

#include <unordered_map>

namespace tw::windows {

namespace {

// Taskbar previews are never searched, together with what they hold.
bool IsTaskbarPreview(platform::Windows& windows, const platform::WindowInfo& w) {
  if (w.className != "ThumbnailClass" || w.parent == 0) return false;
  platform::Result<std::string> parentClass = windows.ClassName(w.parent);
  return parentClass.ok() && parentClass.value == "Shell_TrayWnd";
}

}  // namespace

std::string MatchedTitle(std::string_view title) {
  size_t chars = 0, i = 0;
  while (i < title.size() && chars < kMatchedTitleChars) {
    const unsigned char lead = static_cast<unsigned char>(title[i]);
    size_t len = 1;
    if (lead >= 0xF0 && lead < 0xF8) len = 4;
    else if (lead >= 0xE0) len = lead < 0xF0 ? 3 : 1;
    else if (lead >= 0xC0) len = 2;
    // A cut-off or malformed sequence counts byte by byte.
    for (size_t k = 1; k < len; ++k) {
      if (i + k >= title.size() || (static_cast<unsigned char>(title[i + k]) & 0xC0) != 0x80) {
        len = 1;
        break;
      }
    }
    i += len;
    ++chars;
  }
  return std::string(title.substr(0, i));
}

std::vector<ListedWindow> TitleList(platform::Windows& windows, int children) {
  std::vector<ListedWindow> list;
  platform::Result<std::vector<platform::WindowInfo>> top = windows.TopLevel();
  if (!top.ok()) return list;
  const bool visibleOnly = children >= 2;
  const bool listTopLevel = children <= 2;
  for (const platform::WindowInfo& w : top.value) {
    if (IsTaskbarPreview(windows, w)) continue;
    if (listTopLevel && !w.title.empty() && (!visibleOnly || w.visible))
      list.push_back({w.handle, MatchedTitle(w.title)});
    if (children <= 0 || (visibleOnly && !w.visible)) continue;
    platform::Result<std::vector<platform::WindowInfo>> below = windows.Descendants(w.handle);
    if (!below.ok()) continue;
    // Walk order lists a parent before its children, so its shown state is known first.
    std::unordered_map<platform::WindowHandle, bool> shown;
    if (visibleOnly) shown[w.handle] = true;
    for (const platform::WindowInfo& d : below.value) {
      if (visibleOnly) {
        auto parent = shown.find(d.parent);
        // A backend that does not name the parent leaves the window's own state to decide.
        const bool isShown = d.visible && (parent == shown.end() || parent->second);
        shown[d.handle] = isShown;
        if (!isShown) continue;
      }
      if (!d.title.empty()) list.push_back({d.handle, MatchedTitle(d.title)});
    }
  }
  return list;
}

}  // namespace tw::windows
