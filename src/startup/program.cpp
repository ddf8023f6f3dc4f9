// Program entry.
#include "startup/program.h"

#include "interp/locale_dates.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "check/check_verb.h"
#include "platform/ui.h"
#include "platform/x11/x11_clipboard.h"
#include "startup/command_line_codec.h"
#include "startup/container.h"
#include "startup/elf_extent.h"
#include "startup/embedded_run.h"
#include "startup/help_verb.h"
#include "startup/mapped_file.h"
#include "startup/packaging.h"
#include "startup/switches.h"
#include "startup/verbs.h"
#include "startup/window_ui.h"

namespace tw::startup {

namespace {

std::string ExePath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "tarnwick";
  buf[n] = 0;
  return buf;
}

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  // The engine runs itself under this name to keep what a script put on the clipboard.
  if (argc >= 1 && platform::x11::kClipboardServerName == argv[0]) return platform::x11::RunClipboardServer();
  const std::vector<std::string> args(argv, argv + argc);
  // Dates, times and letter case follow the user's locale; numbers keep the C rules.
  InitProcessLocale();
  // Boxes before a run (packaging, a damaged executable) go to the display when there is one;
  // Qt checks that it answers before starting.
  const char* display = std::getenv("DISPLAY");
  WindowUi ui(display ? display : "", ExecutableDir());

  EmbeddedRun run;
  {
    MappedFile self;
    if (IoStatus s = self.Open("/proc/self/exe"); !s.ok()) {
      ui.MessageDlg(s.error, platform::BoxType::Error, platform::kButtonOK);
      return 1;
    }
    // The engine's own code and data never hold a marker, so only bytes appended after its
    // image can; the plain engine (nothing appended) is not searched at all.
    std::optional<size_t> imageSize = ElfImageSize(self.bytes());
    if (!imageSize || *imageSize < self.bytes().size()) {
      if (std::optional<std::string_view> encoded = FindTag(self.bytes(), kCommandLineTag)) {
        std::optional<std::string> decoded = DecodeCommandLine(*encoded);
        if (!decoded) {
          ui.MessageDlg(kBase64FormatError, platform::BoxType::Error, platform::kButtonOK);
          return 1;
        }
        run.embeddedCommandLine = std::move(*decoded);
      }
      if (std::optional<std::string_view> script = FindTag(self.bytes(), kScriptTag)) run.scriptPayload = *script;
      if (std::optional<std::string_view> icon = FindTag(self.bytes(), kIconTag)) run.iconFile = *icon;
    }
  }

  const std::string exePath = ExePath();
  if (!run.scriptPayload.empty()) {
    run.args = args;
    run.exePath = exePath;
    return RunEmbeddedScript(run);
  }

  const std::string verb = args.size() > 1 ? args[1] : std::string();
  if (verb == "run") return RunFileVerb(args, exePath);
  if (verb == "check") return check::CheckVerb(args);
  if (verb == "--help" || verb == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (verb == "--commands") return ListCommandsVerb();
  if (verb == "help") return HelpVerb(std::vector<std::string>(args.begin() + 2, args.end()), stdout, stderr);
  if (verb == "--version") {
    std::printf("tarnwick %s\n", TARNWICK_VERSION);
    return 0;
  }

  const std::string commandLine = JoinCommandLine(args);
  if (ParseSwitches(args, commandLine, run.embeddedCommandLine).compile) {
    PackagingEnvironment env;
    env.engineDir = DirName(exePath);
    return Package(ParsePackagingRequest(args, commandLine), env, ui);
  }
  // Without arguments, and with only the old-style switches (-HIDE, /NOSTOPKEY, ...), the engine
  // has nothing to run and ends at once. Anything else is a verb or option it does not know.
  if (verb.empty() || (verb[0] == '/' || (verb[0] == '-' && verb.rfind("--", 0) != 0))) return 0;
  std::fprintf(stderr, "tarnwick: unknown verb or option %s\n%s", verb.c_str(), kUsage);
  return 2;
}

}  // namespace tw::startup
