// Script packaging: `tarnwick -COMPILE SOURCE DESTINATION [-DEL] [-QUIET] [-OPTS:TEXT[-ICON:FILE]]`
// copies the engine, appends the enciphered script, the fixed option text, the packaging date
// and the icon as tags, and optionally compresses the result with a packer beside the engine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace tw::startup {

inline constexpr std::string_view kNoDestinationFolder = "Error: Destination Folder Does Not Exist.";
// Followed by the destination; packaging then exits with 1 and changes nothing.
inline constexpr std::string_view kDestinationIsSource = "The destination is the script file itself: ";

struct PackagingRequest {
  std::string source;       // argument 2
  std::string destination;  // argument 3
  // "-OPTS:" occurs in the command line: everything after it, to the end of the command line and
  // up to a "-ICON:" inside it, is the option text the packaged script receives.
  bool hasOptions = false;
  std::string optionText;
  std::string iconFile;       // after "-ICON:" inside the option text; empty when none is named
  bool deleteSource = false;  // an argument "-DEL"
  bool quiet = false;         // "-QUIET" in the command line
};

// `args` are the process arguments with the program first; `commandLine` the whole command line.
PackagingRequest ParsePackagingRequest(const std::vector<std::string>& args, std::string_view commandLine);

struct PackagingEnvironment {
  std::string engineFile = "/proc/self/exe";  // the engine image that is copied
  std::string engineDir;                      // the engine's folder: where the packer "upx" is looked for
};

// Packages as the request says and reports through `ui`: the messages for a missing destination
// folder, a missing source and the result; read and write failures as error boxes with the
// system's reason. The script (at most fileio::kScriptFileLimit) and the icon (at most
// kIconReadLimit) must be regular files and are read and checked before anything is created; a
// destination that is the script file (also through a link) is refused. The executable is
// written to a temporary file beside the destination and renamed over it, so a failure leaves
// an old destination as it was; a symbolic link at the destination is replaced, not followed.
// Temporary files are removed on every path out, also when SIGINT, SIGTERM or SIGHUP ends the
// process. Returns the process exit code: 0, or 1 after a read or write failure.
int Package(const PackagingRequest& request, const PackagingEnvironment& env, platform::Ui& ui);

}  // namespace tw::startup
