// LibFunc and LibFuncW.
#include "commands/libraries/library_call.h"

#include <dlfcn.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "commands/libraries/foreign_call.h"
#include "commands/libraries/loaded_libraries.h"
#include "interp/engine.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw::libraries {

namespace {

// One script argument as written and as it travels.
struct Argument {
  std::string written;  // after its prefixes
  bool byReference = false;
  bool text = false;
  bool real = false;  // DBL:
  bool wideCell = false;  // LONG: a by-reference number read back as 64 bits
  // The parsed whole number; for a by-reference argument also the starting content of its cell and
  // the "before" value that ReadBackCell compares with.
  int64_t number = 0;
  double realValue = 0;
  // A text argument fills one of these two buffers, chosen by the width of the call; the function
  // may write into it, and the result element is read from it.
  std::vector<char> narrow;
  std::vector<wchar_t> wideText;
};

bool TakePrefix(std::string& a, std::string_view prefix) {
  if (!StartsWithNoCase(a, prefix)) return false;
  a.erase(0, prefix.size());
  return true;
}

// The arguments after the result variable: each up to the next comma, as written; a trailing
// comma adds none.
std::vector<std::string> SplitArguments(const std::string& rest) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < rest.size()) {
    size_t comma = rest.find(',', start);
    if (comma == std::string::npos) comma = rest.size();
    // Empty pieces in the middle are kept, so "a,,b" gives "a", "" and "b" and the later arguments
    // keep their positions.
    out.push_back(rest.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

// "name:INT", "name:LONG", "name:DBL": the function's return type; a bare name returns an int.
ReturnKind SplitReturnType(std::string& function) {
  // The last colon counts. An unknown type leaves the name whole: "area:FOO" is looked up exactly
  // like that and returns an int.
  size_t colon = function.rfind(':');
  if (colon == std::string::npos) return ReturnKind::Int32;
  std::string_view type = std::string_view(function).substr(colon + 1);
  ReturnKind kind;
  if (EqualsNoCase(type, "INT")) kind = ReturnKind::Int32;
  else if (EqualsNoCase(type, "LONG")) kind = ReturnKind::Int64;
  else if (EqualsNoCase(type, "DBL")) kind = ReturnKind::Double;
  else return ReturnKind::Int32;
  function.erase(colon);
  return kind;
}

// Room for a text argument, read from the variable NAME_SIZE: 200 gives 200, an unset, negative or
// unreadable size gives the default, and a size above the maximum is cut to it.
int64_t BufferSize(Engine& e, const std::string& written) {
  int64_t n = 0;
  if (!TryTextToInt64(std::string(TrimBlanks(e.GetVariable(written + "_SIZE"))), n) || n <= 0)
    return kDefaultBufferCharacters;
  return n > kMaxBufferCharacters ? kMaxBufferCharacters : n;
}

std::vector<wchar_t> ToWide(const std::string& utf8) {
  std::vector<wchar_t> out;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8(utf8, i, cp);
    if (n == 0) {
      // A byte that starts no valid UTF-8 sequence is read as Windows-1252; counting it as one
      // byte keeps the loop moving.
      cp = Cp1252ToCodePoint(static_cast<unsigned char>(utf8[i]));
      n = 1;
    }
    out.push_back(static_cast<wchar_t>(cp));
    i += n;
  }
  return out;
}

std::string FromWide(const std::vector<wchar_t>& buffer) {
  std::string out;
  for (wchar_t w : buffer) {
    if (w == 0) break;
    // The unsigned cast turns a negative wchar_t into a value past 0x10FFFF, so it becomes U+FFFD
    // just as a surrogate does.
    uint32_t cp = static_cast<uint32_t>(w);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    AppendUtf8(out, cp);
  }
  return out;
}

// The size test ends the scan even when the function has overwritten every NUL of the buffer.
std::string FromNarrow(const std::vector<char>& buffer) {
  size_t n = 0;
  while (n < buffer.size() && buffer[n] != 0) ++n;
  return BytesToUtf8(std::string_view(buffer.data(), n));
}

// A by-reference whole number lives in a 64-bit cell, so a function that stores a long through
// the address stays inside it. A function that changed only the low half stored an int.
int64_t ReadBackCell(int64_t before, int64_t after, bool wideCell) {
  if (wideCell) return after;
  const uint64_t b = static_cast<uint64_t>(before), a = static_cast<uint64_t>(after);
  // Starting from 5, a stored int -1 leaves 0x00000000FFFFFFFF, which reads as -1 here. A stored
  // long of 3000000000 would read as -1294967296, which is why LONG: skips this test.
  if ((a >> 32) == (b >> 32)) return static_cast<int32_t>(static_cast<uint32_t>(a));
  return after;
}

}  // namespace

void ReportLibraryProblem(Engine& e, const std::string& what, const std::string& why) {
  const std::string text = what + ": " + why;
  e.LogStep(text);
  std::fprintf(stderr, "tarnwick: %s\n", text.c_str());
}

// Arguments are parsed first, then the library and function are found, then the call is made and
// the results are written. An argument error therefore returns before any library is opened.
void CallLibraryFunction(Engine& e, const std::string& params, bool wide) {
  const char* command = wide ? "LibFuncW" : "LibFunc";
  std::vector<std::string> f = SplitPositional(params, 4);
  // Missing parameters become empty strings, so the four indexes below always exist.
  f.resize(4);
  const std::string library = e.GetVariable(f[0]);
  std::string function = e.GetVariable(f[1]);
  const std::string result = f[2];
  const ReturnKind returns = SplitReturnType(function);
  const std::string what = std::string(command) + " " + function + " in " + library;

  const std::vector<std::string> writtenArgs = SplitArguments(f[3]);
  if (writtenArgs.size() > kMaxCallArguments) {
    e.PerformError(std::string(command) + ": " + std::to_string(writtenArgs.size()) + " arguments; at most " +
                   std::to_string(kMaxCallArguments) + " are passed, so nothing was called");
    return;
  }
  std::vector<Argument> args;
  for (std::string written : writtenArgs) {
    Argument a;
    // Passes repeat until one takes no prefix, so prefixes combine in any order: "LONG:REF:x"
    // loses LONG: in the first pass and REF: in the second.
    for (bool more = true; more;) {
      more = false;
      if (TakePrefix(written, "REF:")) more = a.byReference = true;
      if (TakePrefix(written, "STR:")) more = a.text = true;
      if (TakePrefix(written, "DBL:")) more = a.real = true;
      if (TakePrefix(written, "LONG:")) more = a.wideCell = true;
    }
    // The length test keeps the opening and closing pairs from sharing a quote. Such a literal
    // stays text even when its value reads as a number.
    if (written.size() >= 4 && written.compare(0, 2, "{\"") == 0 && written.compare(written.size() - 2, 2, "\"}") == 0)
      a.text = true;
    a.written = written;
    const std::string value = e.GetVariable(written);
    // STR: wins over DBL:. Without either, a value that does not parse as a whole number falls
    // through to text.
    if (a.real && !a.text) {
      if (!TryTextToFloat(value, '.', a.realValue)) {
        e.PerformError(std::string(command) + ": argument " + std::to_string(args.size() + 1) + " (DBL:" + written +
                       ") is not a number: " + value);
        return;
      }
    } else if (!a.text && TryTextToInt64(value, a.number)) {
      // a whole number
    } else {
      a.text = true;
      a.real = false;
      const int64_t size = BufferSize(e, written);
      if (wide) {
        std::vector<wchar_t> w = ToWide(value);
        // The buffer always holds the whole value and its NUL, whatever NAME_SIZE says.
        a.wideText.assign(static_cast<size_t>(std::max<int64_t>(size, static_cast<int64_t>(w.size()) + 1)), 0);
        std::copy(w.begin(), w.end(), a.wideText.begin());
      } else {
        // The same rule in bytes: "hello" with a NAME_SIZE of 2 still gets 6.
        a.narrow.assign(static_cast<size_t>(std::max<int64_t>(size, static_cast<int64_t>(value.size()) + 1)), 0);
        std::copy(value.begin(), value.end(), a.narrow.begin());
      }
    }
    args.push_back(std::move(a));
  }

  // The library: a handle this engine gave out, else a library opened for this call only.
  void* handle = nullptr;
  bool openedHere = false;
  int64_t handleNumber = 0;
  // Zero is not taken as a handle: a library given as "0", which is what a failed LibLoad stores,
  // goes to OpenLibrary as a name.
  if (TryTextToInt64(std::string(TrimBlanks(library)), handleNumber) && handleNumber != 0) {
    handle = KnownHandle(static_cast<uint64_t>(handleNumber));
    if (!handle) {
      e.PutVariable(result, kUnableToLoad);
      ReportLibraryProblem(e, what, "no library was loaded with that handle");
      return;
    }
  } else {
    OpenedLibrary opened = OpenLibrary(library, e.EngineDir());
    if (!opened.handle) {
      e.PutVariable(result, kUnableToLoad);
      ReportLibraryProblem(e, what, opened.error);
      return;
    }
    handle = opened.handle;
    openedHere = true;
  }
  // Clears an older error, so the message read after a failed dlsym belongs to this lookup. With
  // an empty function name there is no lookup, and the fallback text is used.
  dlerror();
  void* fn = function.empty() ? nullptr : dlsym(handle, function.c_str());
  if (!fn) {
    e.PutVariable(result, kUnableToLoad);
    const char* why = dlerror();
    ReportLibraryProblem(e, what, why ? why : "the library exports no such function");
    if (openedHere) dlclose(handle);
    return;
  }

  // Sized once before any address is taken: the cells point into refCells, refReals and the
  // buffers of args, so none of these may grow or move until the results are read.
  std::vector<CallArgument> cells(args.size());
  std::vector<int64_t> refCells(args.size(), 0);
  std::vector<double> refReals(args.size(), 0);
  for (size_t i = 0; i < args.size(); ++i) {
    Argument& a = args[i];
    CallArgument& c = cells[i];
    // Text always travels as an address, so REF: changes nothing for it.
    if (a.text) {
      c.kind = CallArgument::Kind::Address;
      c.address = wide ? static_cast<void*>(a.wideText.data()) : static_cast<void*>(a.narrow.data());
    } else if (a.real) {
      if (a.byReference) {
        refReals[i] = a.realValue;
        c.kind = CallArgument::Kind::Address;
        c.address = &refReals[i];
      } else {
        c.kind = CallArgument::Kind::Double;
        c.real = a.realValue;
      }
    } else if (a.byReference) {
      refCells[i] = a.number;
      c.kind = CallArgument::Kind::Address;
      c.address = &refCells[i];
    } else {
      c.kind = CallArgument::Kind::Integer;
      c.integer = a.number;
    }
  }

  const CallOutcome outcome = CallFunction(fn, returns, cells);
  // The results below come from the outcome and from buffers owned here, so the library is no
  // longer needed.
  if (openedHere) dlclose(handle);
  if (!outcome.ok) {
    e.PutVariable(result, "Error Calling DLL: " + outcome.error);
    e.PerformError("Error Calling DLL: Possible wrong number or type of parameters? Message: " + outcome.error);
    return;
  }
  e.PutVariable(result, returns == ReturnKind::Double ? FormatGeneral(outcome.real) : std::to_string(outcome.integer));
  // By-value arguments are written back too, so element numbers match argument positions: with
  // result R, the second argument is always R_2.
  for (size_t i = 0; i < args.size(); ++i) {
    const Argument& a = args[i];
    std::string value;
    if (a.text) value = wide ? FromWide(a.wideText) : FromNarrow(a.narrow);
    else if (a.real) value = FormatGeneral(a.byReference ? refReals[i] : a.realValue);
    else if (a.byReference) value = std::to_string(ReadBackCell(a.number, refCells[i], a.wideCell));
    else value = std::to_string(a.number);
    e.PutVariable(result + "_" + std::to_string(i + 1), value, true, "_n", result);
  }
}

}  // namespace tw::libraries
