// The imports of a run: the import files of the engine's "imports" folder loaded when the run
// starts, their commands called from script lines, and their libraries released when it ends.
#pragma once

#include <string>

namespace tw {
class Engine;
}

namespace tw::libraries {

// The folder of import files: $TARNWICK_IMPORTS when set and not empty, else "imports" beside
// the engine's executable.
std::string ImportsFolder(const Engine& e);

// Loads every *.ini of the folder (in name order) with its NAME.so, calls the Initialization
// functions and lists the Terminate functions. Runs when a run (not a code run) starts.
void LoadImports(Engine& e);

// Called with every line before it is recognised: a line whose command word (the text before
// its first ">", trimmed) is exactly the name of an imported command calls its function.
void CallImportedCommand(Engine& e, const std::string& line);

}  // namespace tw::libraries
