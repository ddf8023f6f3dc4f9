// The `check` verb.
#include "check/check_verb.h"

#include <cstdio>

#include "check/script_check.h"

namespace tw::check {

// Turns the result of a check into printed lines and an exit status: usage and read errors go to
// standard error, findings to standard output, and warnings alone still give 0.
int CheckVerb(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[2].empty() || args[2][0] == '-') {
    std::fputs("usage: tarnwick check FILE.scp\n", stderr);
    return 2;
  }
  CheckResult r = CheckScriptFile(args[2]);
  if (!r.readable) {
    std::fprintf(stderr, "tarnwick: %s\n", r.readError.c_str());
    return 2;
  }
  for (const Finding& f : r.findings) std::printf("%s\n", FormatFinding(f).c_str());
  std::fflush(stdout);
  return r.HasErrors() ? 1 : 0;
}

}  // namespace tw::check
