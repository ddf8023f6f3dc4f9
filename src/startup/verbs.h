// The engine's verbs for people writing scripts: `run`, `--commands`, `--help` (`help` is in
// help_verb.h).
#pragma once

#include <string>
#include <vector>

namespace tw::startup {

extern const char kUsage[];

// `tarnwick run FILE.scp [/name=value ...]`: a file run with the arguments after the file visible
// to the script as program arguments.
int RunFileVerb(const std::vector<std::string>& args, const std::string& exePath);

// `tarnwick --commands`: every command of the table, one per line: code, built or not-built,
// minimum parameter count, keywords.
int ListCommandsVerb();

}  // namespace tw::startup
