// Runs script subroutines bound to events of the engine's own windows.
#include "commands/dialogs/bound_subroutine.h"

#include "interp/interpreter.h"
#include "interp/text.h"

namespace tw::dialogs {

namespace {

// Turns a binding such as "Sub(a,b)" into a copy of the running script plus one Let line per
// argument, and runs both when the event fires. The constructor takes what it needs from the
// current run; Fire later works from that copy. Two counters shared by all bindings gate Fire:
// handler runs in progress and live suspensions.
int g_nesting = 0;
int g_suspended = 0;

struct NestingScope {
  NestingScope() { ++g_nesting; }
  ~NestingScope() { --g_nesting; }
};

std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

bool IsSubroutineStart(std::string_view line, std::string_view name) {
  std::string t = Trim(line);
  if (t.size() < 3 || UpperAscii(t.substr(0, 3)) != "SRT") return false;
  size_t gt = t.find('>');
  return gt != std::string::npos && UpperAscii(Trim(std::string_view(t).substr(gt + 1))) == UpperAscii(Trim(name));
}

}  // namespace

BoundSubroutine::BoundSubroutine(Engine& e, std::string_view binding) {
  size_t open = binding.find('(');
  m_name = Trim(binding.substr(0, open));
  if (open != std::string_view::npos) {
    std::string_view rest = binding.substr(open + 1);
    std::string_view args = rest.substr(0, rest.find(')'));
    int n = 0;
    size_t from = 0;
    while (true) {
      size_t comma = args.find(',', from);
      std::string_view arg = args.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
      // "Sub(a,b)" gives Let>Sub_var_1=a and Let>Sub_var_2=b; "Sub()" still gives one line, with
      // an empty value.
      m_precode += "\r\nLet>" + m_name + "_var_" + std::to_string(++n) + "=" + std::string(arg);
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
  }
  if (!e.HasRun()) return;
  const std::vector<std::string>& lines = e.run().lines;
  for (const std::string& l : lines) {
    m_code += l;
    m_code += '\n';
    if (!m_found && IsSubroutineStart(l, m_name)) m_found = true;
  }
}

void BoundSubroutine::Fire(Engine& e, const platform::DialogEventArgs& args) const {
  if (!e.HasRun() || g_suspended > 0) return;
  // Stored before the nesting and found checks, so an event whose subroutine is not run still
  // updates these variables.
  for (const auto& [param, value] : args) e.PutVariable(m_name + "_" + param, std::to_string(value));
  if (e.StopRequested() || g_nesting >= kMaxHandlerNesting || !m_found) return;
  NestingScope counted;
  if (!m_precode.empty()) e.RunCode(m_precode, std::string());
  // The argument lines are script too and may have stopped the engine.
  if (e.StopRequested()) return;
  e.RunCode(m_code, m_name);
}

platform::DialogEventHandler BoundSubroutine::Handler(Engine& e) const {
  // The handler owns its own copy, so it may outlive this object; the engine is held by reference
  // and must outlive the handler.
  auto self = std::make_shared<BoundSubroutine>(*this);
  return [self, &e](const platform::DialogEventArgs& args) { self->Fire(e, args); };
}

int BoundSubroutine::Nesting() { return g_nesting; }

BoundSubroutine::Suspended::Suspended() { ++g_suspended; }
BoundSubroutine::Suspended::~Suspended() { --g_suspended; }

}  // namespace tw::dialogs
