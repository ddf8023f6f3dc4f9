// Reading a simulated desktop's description: an INI-like text with a [desktop] section and one
// [window N] section per window.
#include "platform/sim/sim_description.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace tw::platform::sim {

namespace {

// Only blanks and tabs are cut; Run takes off the '\r' of a CRLF line end. Text of nothing but
// blanks gives an empty string.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Bytes outside A to Z, those of UTF-8 letters among them, pass unchanged.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A comment starts a line or follows a blank, so that a title such as "C# Notes" keeps its '#'.
std::string StripComment(const std::string& s) {
  // In "Notes ; old" the ';' follows a blank, so "Notes " is returned and the caller trims it.
  for (size_t i = 0; i < s.size(); ++i) {
    if ((s[i] == ';' || s[i] == '#') && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t'))
      return s.substr(0, i);
  }
  return s;
}

// Reads line by line and remembers which section the last header opened. Keys go to that section's
// method, and window and paint keys fill the entry pushed last. The first error ends the run, and
// what was read before it stays in the description.
class Parser {
 public:
  Parser(SimDesktopDescription& desc, std::string& error) : m_desc(desc), m_error(error) {}

  bool Run(const std::string& text) {
    size_t pos = 0;
    // Skips a UTF-8 byte order mark, which would otherwise hide the '[' of a header on the first
    // line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    // The test includes the end of the text, so a final '\n' is followed by one more, empty line:
    // "a\n" is read at positions 0 and 2, and then pos is 3 and the loop ends.
    while (pos <= text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Counted before the line is parsed, so messages and stored line numbers start at 1.
      ++m_line;
      if (!Line(line)) return false;
      pos = end + 1;
    }
    return Finish();
  }

 private:
  // Returns false so that callers can report and leave in one statement. The line is a parameter
  // because Finish reports an error that belongs to an earlier line.
  bool Fail(int line, const std::string& what) {
    m_error = "line " + std::to_string(line) + ": " + what;
    return false;
  }
  bool Fail(const std::string& what) { return Fail(m_line, what); }

  bool Line(const std::string& raw) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') return true;
    if (line[0] == '[') return Section(Trim(StripComment(line)));
    // The first '=' splits the line, so a value may hold more of them: "title=a=b" gives the title
    // "a=b".
    size_t eq = line.find('=');
    if (eq == std::string::npos) return Fail("expected [section] or key=value, found \"" + line + "\"");
    std::string key = Lower(Trim(line.substr(0, eq)));
    std::string value;
    if (!Value(Trim(line.substr(eq + 1)), value)) return false;
    if (m_section == Part::None) return Fail("key \"" + key + "\" before any [desktop] or [window N] section");
    if (m_section == Part::Paint) return PaintKey(key, value);
    if (m_section == Part::Clipboard) return ClipboardKey(key, value);
    // The other sections have returned above, so anything but Desktop is Window here.
    return m_section == Part::Desktop ? DesktopKey(key, value) : WindowKey(key, value);
  }

  // A value in double quotes is taken as it stands (it may hold " ;" or "#").
  bool Value(const std::string& text, std::string& value) {
    if (!text.empty() && text[0] == '"') {
      // The next quote closes the value. There is no escape, so a quoted value cannot hold a
      // double quote itself.
      size_t close = text.find('"', 1);
      if (close == std::string::npos) return Fail("a quoted value lacks its closing quote");
      // Only blanks or a comment may follow, and the comment may start right at the closing quote.
      std::string rest = Trim(StripComment(text.substr(close + 1)));
      if (!rest.empty()) return Fail("text after a quoted value: \"" + rest + "\"");
      value = text.substr(1, close - 1);
      return true;
    }
    value = Trim(StripComment(text));
    return true;
  }

  bool Section(const std::string& text) {
    if (text.size() < 2 || text.back() != ']') return Fail("a section name lacks its closing ']'");
    std::string name = Lower(Trim(text.substr(1, text.size() - 2)));
    if (name == "desktop") {
      // A second [desktop] section is accepted and goes on filling the same fields.
      m_section = Part::Desktop;
      return true;
    }
    // The word must be followed by a blank and a number: "window 5" is a window, while "window5"
    // ends up as an unknown section.
    if (name.rfind("window", 0) == 0 && name.size() > 6 && (name[6] == ' ' || name[6] == '\t')) {
      std::string number = Trim(name.substr(6));
      uint64_t handle = 0;
      auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), handle);
      // The check on p refuses trailing text, so "12a" fails, as do a sign and a number too large
      // for 64 bits.
      if (ec != std::errc() || p != number.data() + number.size() || handle == 0)
        return Fail("a window's handle must be a whole number above 0, found \"" + number + "\"");
      // The set also answers whether a parent or the foreground window has been described.
      if (!m_handles.insert(handle).second) return Fail("window " + number + " is described twice");
      SimWindowDescription w;
      w.handle = handle;
      w.line = m_line;
      m_desc.windows.push_back(w);
      m_section = Part::Window;
      return true;
    }
    // What follows the word is not read: "[paint]" and "[paint 2]" each add a paint, and a
    // repeated number adds another.
    if (name.rfind("paint", 0) == 0 && (name.size() == 5 || name[5] == ' ' || name[5] == '\t')) {
      SimPaintDescription paint;
      paint.line = m_line;
      m_desc.paints.push_back(paint);
      m_section = Part::Paint;
      return true;
    }
    if (name == "clipboard") {
      m_section = Part::Clipboard;
      return true;
    }
    return Fail("unknown section [" + name + "] (expected [desktop], [window N], [paint N] or [clipboard])");
  }

  // Writes `out` only when the whole text is a number of type T within the limits. "12px" stops at
  // the 'p' and fails, and a number too large for T fails in from_chars.
  template <class T>
  bool Number(const std::string& key, const std::string& value, T& out, T min, T max) {
    T v{};
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (value.empty() || ec != std::errc() || p != value.data() + value.size() || v < min || v > max)
      return Fail("bad number \"" + value + "\" for " + key);
    out = v;
    return true;
  }

  bool Flag(const std::string& key, const std::string& value, bool& out) {
    if (value == "0" || value == "1") {
      out = value == "1";
      return true;
    }
    return Fail("bad value \"" + value + "\" for " + key + " (expected 0 or 1)");
  }

  // "a<sep>b<sep>..." of `count` whole numbers.
  bool Numbers(const std::string& key, const std::string& value, char sep, std::vector<int>& out, size_t count) {
    out.clear();
    size_t pos = 0;
    // Each part is read before the end is tested, so an empty value or a trailing separator yields
    // an empty part, which Number refuses.
    while (true) {
      size_t end = value.find(sep, pos);
      std::string part = Trim(value.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
      int v = 0;
      // Replaces the message Number has just set, so that the whole value is quoted and not one
      // part of it.
      if (!Number(key, part, v, -1000000, 1000000)) return Fail("bad value \"" + value + "\" for " + key);
      out.push_back(v);
      if (end == std::string::npos) break;
      pos = end + 1;
    }
    if (out.size() != count) return Fail("bad value \"" + value + "\" for " + key);
    return true;
  }

  // A colour number in decimal (red + green * 256 + blue * 65536), or "red,green,blue".
  bool Colour(const std::string& key, const std::string& value, uint32_t& out) {
    if (value.find(',') != std::string::npos) {
      std::vector<int> v;
      if (!Numbers(key, value, ',', v, 3)) return false;
      // Numbers lets through anything within a million of 0, so the channel range is checked here.
      for (int c : v)
        if (c < 0 || c > 255) return Fail("bad colour \"" + value + "\" for " + key + " (channels are 0 to 255)");
      // Red goes in the low byte: "255,128,0" gives 255 + 128 * 256 = 33023, the same as writing
      // 33023.
      out = uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16;
      return true;
    }
    return Number<uint32_t>(key, value, out, 0, 0xFFFFFF);
  }

  bool PaintKey(const std::string& key, const std::string& value) {
    // Section pushes a paint before it switches to this part, so back() has an entry.
    SimPaintDescription& paint = m_desc.paints.back();
    std::vector<int> v;
    if (key == "rect") {
      if (!Numbers(key, value, ',', v, 4)) return false;
      if (v[2] < 0 || v[3] < 0) return Fail("bad value \"" + value + "\" for rect (width and height are not negative)");
      paint.left = v[0];
      paint.top = v[1];
      paint.width = v[2];
      paint.height = v[3];
      return true;
    }
    if (key == "colour" || key == "color") return Colour(key, value, paint.colour);
    if (key == "after_ms") return Millis(key, value, paint.afterMs);
    return Fail("unknown key \"" + key + "\" in [paint]");
  }

  // Negative times are refused. The upper limit of 2^40 ms, about 34 years, leaves ample room in
  // an int64_t for adding such times.
  bool Millis(const std::string& key, const std::string& value, int64_t& out) {
    return Number<int64_t>(key, value, out, 0, int64_t{1} << 40);
  }

  bool DesktopKey(const std::string& key, const std::string& value) {
    std::vector<int> v;
    if (key == "screen") {
      // Lowered first so that "1024X768" splits too.
      if (!Numbers(key, Lower(value), 'x', v, 2)) return false;
      if (v[0] <= 0 || v[1] <= 0) return Fail("bad value \"" + value + "\" for screen");
      m_desc.screen = {v[0], v[1]};
      return true;
    }
    if (key == "pointer") {
      if (!Numbers(key, value, ',', v, 2)) return false;
      m_desc.pointer = {v[0], v[1]};
      return true;
    }
    if (key == "swap_buttons") return Flag(key, value, m_desc.swapButtons);
    if (key == "caps_lock") return Flag(key, value, m_desc.capsLock);
    if (key == "num_lock") return Flag(key, value, m_desc.numLock);
    if (key == "scroll_lock") return Flag(key, value, m_desc.scrollLock);
    if (key == "screen_saver") return Flag(key, value, m_desc.screenSaver);
    if (key == "cursor") {
      m_desc.cursor = value;
      return true;
    }
    if (key == "foreground") {
      // The window may be described further down, so Finish checks the handle once all lines are
      // read and needs this line for its message.
      m_foregroundLine = m_line;
      return Number<WindowHandle>(key, value, m_desc.foreground, 0, UINT64_MAX);
    }
    if (key == "background") return Colour(key, value, m_desc.background);
    if (key == "stop_after_ms") return Millis(key, value, m_desc.stopAfterMs);
    if (key == "pause_after_ms") {
      // A repeated key replaces the earlier list. Zeros are dropped and the rest sorted, so "500,
      // 0, 200" becomes 200, 500.
      m_desc.pauseAfterMs.clear();
      size_t pos = 0;
      while (true) {
        size_t end = value.find(',', pos);
        int64_t ms = 0;
        if (!Millis(key, Trim(value.substr(pos, end == std::string::npos ? std::string::npos : end - pos)), ms))
          return false;
        if (ms > 0) m_desc.pauseAfterMs.push_back(ms);
        if (end == std::string::npos) break;
        pos = end + 1;
      }
      std::sort(m_desc.pauseAfterMs.begin(), m_desc.pauseAfterMs.end());
      return true;
    }
    return Fail("unknown key \"" + key + "\" in [desktop]");
  }

  bool WindowKey(const std::string& key, const std::string& value) {
    SimWindowDescription& w = m_desc.windows.back();
    std::vector<int> v;
    if (key == "title") {
      w.title = value;
      return true;
    }
    if (key == "class") {
      w.className = value;
      return true;
    }
    if (key == "rect") {
      if (!Numbers(key, value, ',', v, 4)) return false;
      if (v[2] < 0 || v[3] < 0) return Fail("bad value \"" + value + "\" for rect (width and height are not negative)");
      w.left = v[0];
      w.top = v[1];
      w.width = v[2];
      w.height = v[3];
      return true;
    }
    if (key == "visible") return Flag(key, value, w.visible);
    if (key == "state") {
      std::string s = Lower(value);
      if (s == "normal") w.state = SimWindowShape::Normal;
      else if (s == "minimized") w.state = SimWindowShape::Minimized;
      else if (s == "maximized") w.state = SimWindowShape::Maximized;
      else return Fail("bad value \"" + value + "\" for state (expected normal, minimized or maximized)");
      return true;
    }
    if (key == "pid") {
      // Tells an explicit pid=0 from a window without a pid line; imageGiven does the same for an
      // empty image.
      w.pidGiven = true;
      return Number<uint32_t>(key, value, w.pid, 0, UINT32_MAX);
    }
    if (key == "image") {
      w.image = value;
      w.imageGiven = true;
      return true;
    }
    if (key == "parent") {
      WindowHandle parent = 0;
      if (!Number<WindowHandle>(key, value, parent, 0, UINT64_MAX)) return false;
      // Asking for a window described above rules out loops among parents. A window's own handle
      // is already in the set, hence the separate test, and 0 is accepted without a lookup.
      if (parent != 0 && (parent == w.handle || !m_handles.count(parent)))
        return Fail("parent " + value + " is not a window described above (a parent comes before its children)");
      w.parent = parent;
      return true;
    }
    if (key == "appear_after_ms") return Millis(key, value, w.appearAfterMs);
    if (key == "close_after_ms") return Millis(key, value, w.closeAfterMs);
    if (key == "focus_after_ms") return Millis(key, value, w.focusAfterMs);
    if (key == "refuse_close") return Flag(key, value, w.refuseClose);
    return Fail("unknown key \"" + key + "\" in [window " + std::to_string(w.handle) + "]");
  }

  // A value ends with its line, so neither text nor HTML can hold a line feed.
  bool ClipboardKey(const std::string& key, const std::string& value) {
    if (key == "text") m_desc.clipboardText = value;
    else if (key == "html") m_desc.clipboardHtml = value;
    else return Fail("unknown key \"" + key + "\" in [clipboard] (expected text or html)");
    return true;
  }

  // Runs after the last line, when m_handles is complete. A foreground of 0 is not looked up.
  bool Finish() {
    if (m_desc.foreground != 0 && !m_handles.count(m_desc.foreground))
      return Fail(m_foregroundLine, "foreground " + std::to_string(m_desc.foreground) + " is not a described window");
    return true;
  }

  enum class Part { None, Desktop, Window, Paint, Clipboard };
  SimDesktopDescription& m_desc;
  std::string& m_error;
  int m_line = 0;
  int m_foregroundLine = 0;
  Part m_section = Part::None;
  std::set<WindowHandle> m_handles;
};

}  // namespace

// The reset drops whatever an earlier parse left in `desc`. `error` is written only on failure, so
// callers must go by the return value.
bool ParseSimDesktop(const std::string& text, SimDesktopDescription& desc, std::string& error) {
  desc = SimDesktopDescription{};
  return Parser(desc, error).Run(text);
}

}  // namespace tw::platform::sim
