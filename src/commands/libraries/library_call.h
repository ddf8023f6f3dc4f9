// LibFunc and LibFuncW: one call of a library function with script arguments, and the results
// read back into the result variable and its elements.
#pragma once

#include <string>

namespace tw {
class Engine;
}

namespace tw::libraries {

// What the result variable holds when the library or the function cannot be found.
inline constexpr const char* kUnableToLoad = "Unable to load DLL";
// Text buffers are at most this many characters (bytes for narrow text).
inline constexpr int64_t kMaxBufferCharacters = 16 * 1024 * 1024;
// A call passes at most this many arguments (each takes a cell of the callee's stack).
inline constexpr size_t kMaxCallArguments = 256;
// The buffer size when NAME_SIZE is unset or 0.
inline constexpr int64_t kDefaultBufferCharacters = 9999;

// The parameter text "library,function,result[,argument,...]". Wide: text arguments are
// wchar_t buffers (UTF-32 on Linux) instead of UTF-8 ones.
void CallLibraryFunction(Engine& e, const std::string& params, bool wide);

// Logs and prints on standard error why a call found no library or function (the result
// variable alone says only "Unable to load DLL").
void ReportLibraryProblem(Engine& e, const std::string& what, const std::string& why);

}  // namespace tw::libraries
