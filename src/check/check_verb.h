// The `check` verb: reports what a script would meet, without running it.
#pragma once

#include <string>
#include <vector>

namespace tw::check {

// tarnwick check FILE.scp: one line per finding on standard output; 0 when no error was found,
// 1 with errors, 2 for a usage error or a script that cannot be read.
int CheckVerb(const std::vector<std::string>& args);

}  // namespace tw::check
