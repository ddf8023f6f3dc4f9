// The reader of import files: an INI file per shared library that turns the library's functions
// into script commands.
//
//   [Initialization]   FunctionName = called once, without arguments, when the run loads the file
//   [Finalization]     FunctionName = called when the run releases its imports
//   [Terminate]        FunctionName = called when the engine stops
//   [Command]          FunctionName = the function the script line "Command>..." calls
//                      Parms = how many arguments it takes (0 or none: the line calls nothing)
//                      ParmK = BUFFER, ParmK_EOL = RESULT: argument K is a text buffer whose text,
//                      cut to the length the function returns, goes into the variable named by
//                      argument K
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw::libraries {

// More arguments than this make a command that calls nothing.
inline constexpr int kMaxImportedArguments = 64;

struct ImportedCommand {
  std::string name;          // the section name: the command word, compared exactly
  std::string functionName;  // empty: the line calls nothing
  int parms = 0;             // 0: the line calls nothing
  std::vector<bool> bufferResult;  // per argument (index 0 is argument 1): BUFFER with RESULT
};

struct ImportFile {
  std::string initialization, finalization, terminate;  // function names, empty when absent
  std::vector<ImportedCommand> commands;                 // every other section, in file order
};

// Reads the bytes of an import file (UTF-8, with or without byte-order mark, or UTF-16 with
// one); never fails: what it cannot read adds nothing.
ImportFile ReadImportFile(std::string_view bytes);

// Whether a section name is one of the three special sections (any case).
bool IsSpecialSection(std::string_view name);

}  // namespace tw::libraries
