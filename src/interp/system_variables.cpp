// The system variables created at the start of every top-level run, with their Linux values.
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "interp/engine.h"
#include "interp/interpreter.h"
#include "interp/number_format.h"
#include "interp/text.h"

namespace tw {

namespace {

// An empty HOME counts as unset; the password entry of the real user id comes next, then the root
// folder.
std::string HomeDir() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (passwd* pw = getpwuid(getuid())) return pw->pw_dir;
  return "/";
}

// A folder from the XDG user-dirs file ($XDG_CONFIG_HOME/user-dirs.dirs), else $HOME/<fallback>.
std::string XdgUserDir(const char* key, const char* fallback) {
  std::string home = HomeDir();
  std::string cfg;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) cfg = x;
  else cfg = home + "/.config";
  std::ifstream in(cfg + "/user-dirs.dirs");
  std::string line;
  std::string prefix = std::string(key) + "=";
  while (std::getline(in, line)) {
    // Searching backwards from position 0 can match only at the start of the line, so commented or
    // indented entries are passed over. The first matching entry wins.
    if (line.rfind(prefix, 0) != 0) continue;
    std::string v = line.substr(prefix.size());
    // Quotes go only as a pair; the size test keeps a lone quote from being taken as both ends.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // With a home of /home/u, the entry "$HOME/Documents" becomes /home/u/Documents.
    ReplaceAll(v, "$HOME", home);
    return v;
  }
  return home + "/" + fallback;
}

std::string TempDir() {
  const char* t = std::getenv("TMPDIR");
  std::string d = (t && *t) ? t : "/tmp";
  // `d` cannot be empty here, so back() is valid. The result ends in a slash, and a file name can
  // be appended directly.
  if (d.back() != '/') d += '/';
  return d;
}

std::string UserName() {
  if (passwd* pw = getpwuid(getuid())) return pw->pw_name;
  if (const char* u = std::getenv("USER")) return u;
  return "";
}

std::string HostName() {
  char buf[256] = {0};
  // The last byte is held back from the call and stays zero, so the buffer is terminated even if a
  // long name was cut.
  if (gethostname(buf, sizeof buf - 1) != 0) return "";
  return buf;
}

// Works on the text alone: "a.scp" gives ".", "/a.scp" gives "/", and "/x/a.scp" gives "/x".
std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

void DoVarAssigns(Engine& e, const std::string& variables, const std::string& filename, bool exefile) {
  e.PutVariable("VAREXPLICIT", "0");
  e.PutVariable("IGNORESPACES", "0");
  e.PutVariable("LOCALVARS", "0");
  auto let = [&](const std::string& name, const std::string& value) { e.Let(name + "=" + value); };
  // Zeroed first, so a failing uname leaves an empty release and OS_VER is just "Linux.".
  utsname u{};
  uname(&u);
  bool is64 = sizeof(void*) == 8;
  let("OS_PLATFORM", is64 ? "LINUX64" : "LINUX32");
  let("SYS_NATIVE", "/usr/bin");
  let("OS_VER", std::string("Linux.") + u.release);
  let("WIN_DIR", "/");
  let("SYS_DIR", "/usr/bin");
  let("TEMP_DIR", TempDir());
  let("USERDOCUMENTS_DIR", XdgUserDir("XDG_DOCUMENTS_DIR", "Documents"));
  let("DESKTOP_DIR", XdgUserDir("XDG_DESKTOP_DIR", "Desktop"));
  let("PROGRAM_FILES", "/usr");
  let("PROGRAM_FILES_NATIVE", "/usr");
  let("LF", "\n");
  let("CR", "\r");
  let("CRLF", "\r\n");
  let("TAB", "\t");
  let("SPACE", " ");
  // Built by count, because converting the literal "\0" would stop at the zero and give an empty
  // string.
  let("NULLCHAR", std::string(1, '\0'));
  let("COMMA", ",");
  let("USER_NAME", UserName());
  let("COMPUTER_NAME", HostName());
  let("MSG_STAYONTOP", "0");
  let("SK_DELAY", "0");
  let("CF_OVERWRITE", "0");
  let("WF_TYPE", "1");
  let("GAW_TYPE", "0");
  let("MSG_HEIGHT", "200");
  let("MSG_WIDTH", "273");
  let("MSG_XPOS", "CENTER");
  let("MSG_YPOS", "CENTER");
  let("RND_SEED", std::to_string(e.RandSeed()));
  let("TWK_VER", "13.2.4");
  let("MACRO_PARMS", variables);
  let("COMMAND_LINE", e.options().commandLine);
  std::string file = exefile ? e.options().exePath : filename;
  let("SCRIPT_FILE", file);
  let("SCRIPT_DIR", DirOf(file));
  let("DECIMAL_SEPARATOR", std::string(1, NumberFormat::decimal()));
  let("THOUSAND_SEPARATOR", std::string(1, NumberFormat::thousand()));

  if (variables.empty() || variables == "0") return;
  // The added " /" closes the last parameter, so one search finds them all. "a=1 /b=2" becomes
  // "a=1 /b=2 /": the first cut at 3 yields "a=1" and leaves "b=2 /", the next yields "b=2" and
  // leaves nothing.
  std::string rest = variables + " /";
  while (rest.size() > 2) {
    size_t cut = rest.find(" /");
    if (cut == std::string::npos) break;
    std::string part(TrimBlanks(std::string_view(rest).substr(0, cut)));
    e.Let(part);
    rest = rest.substr(cut + 2);
  }
}

}  // namespace tw
