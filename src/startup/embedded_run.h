// The run of the script embedded in the engine's own file.
#pragma once

#include <string>
#include <vector>

namespace tw::startup {

struct EmbeddedRun {
  std::vector<std::string> args;    // the process arguments, the program first
  std::string exePath;              // the running executable
  std::string scriptPayload;        // the enciphered script, not empty
  std::string embeddedCommandLine;  // the decoded command-line tag; empty when there is none
  std::string iconFile;             // the packaged icon file's bytes; empty when there is none
};

// Deciphers and runs the script with the container's parameter text and returns the exit code
// the script set (0 when it set none).
int RunEmbeddedScript(const EmbeddedRun& run);

}  // namespace tw::startup
