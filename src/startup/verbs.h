// The engine's verbs for people writing scripts: `run`, `--commands`, `--help`.
#pragma once

#include <string>
#include <vector>

namespace tw::startup {

extern const char kUsage[];

// `tarnwick run FILE.scp [/name=value ...]`: a file run with the arguments after the file visible
// to the script as program arguments.
int RunFileVerb(const std::vector<std::string>& args, const std::string& exePath);

// `tarnwick --commands`: every command code, its handler and whether it is built.
int ListCommandsVerb();

}  // namespace tw::startup
