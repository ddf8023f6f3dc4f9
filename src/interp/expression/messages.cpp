// Every message the expression language shows, and the one path that shows them.
#include "interp/expression/messages.h"

#include <functional>
#include <utility>

#include "interp/expression/expression.h"

namespace tw::expr {

namespace {
// Fills message patterns and sends the text one of two ways: Report puts the line in front and
// passes it to the sink, while Fail throws it as EvalFailure whatever the silent flag or sink.
// Line, flag and sink are shared by the whole process, so the latest SetReportSettings call
// governs later reports. Until a sink is set, reports are dropped.
int g_error_line = 0;
bool g_silent = false;
std::function<void(const std::string&)> g_sink;
}  // namespace

std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      char kind = pattern[i + 1];
      if (kind == 's' || kind == 'd') {
        // A placeholder with no argument left vanishes from the text, and surplus arguments are
        // ignored.
        if (next != args.end()) out += *next++;
        ++i;
        continue;
      }
      if (kind == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    // A '%' at the end or before another character is copied unchanged.
    out += pattern[i];
  }
  return out;
}

void SetMessageSink(std::function<void(const std::string& boxText)> sink) { g_sink = std::move(sink); }

void SetReportSettings(int errorLine, bool silent) {
  g_error_line = errorLine;
  g_silent = silent;
}

void Report(std::string_view text) {
  if (g_silent || !g_sink) return;
  g_sink("Line: " + std::to_string(g_error_line) + " " + std::string(text));
}

void Report(std::string_view pattern, std::initializer_list<std::string_view> args) {
  Report(FormatMessage(pattern, args));
}

void Fail(std::string_view pattern, std::initializer_list<std::string_view> args) {
  throw EvalFailure(FormatMessage(pattern, args));
}

}  // namespace tw::expr
