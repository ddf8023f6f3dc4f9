// Program entry: the process does exactly one job, decided by its own file and its arguments.
//  - Its file carries a script: run it, whatever the arguments say, and exit with its exit code.
//  - The first argument contains -COMPILE: package a script into a new executable.
//  - `run`, `--commands`, `--help`: the verbs for people writing scripts.
//  - Otherwise end at once with code 0.
#pragma once

namespace tw::startup {

int ProgramMain(int argc, char** argv);

}  // namespace tw::startup
