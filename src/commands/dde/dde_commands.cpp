// Handlers of the DDE family. Dynamic Data Exchange is a Windows protocol with no counterpart on
// Linux: both commands report that as a script error, and a request stores its failure value.
#include "commands/families.h"
#include "interp/engine.h"
#include "interp/param_split.h"

namespace tw {

namespace {

constexpr const char* kNoDde = "DDE is not available on this platform";

// The first comma splits `text` into what comes before it and the rest.
void CutAtComma(const std::string& text, std::string& head, std::string& rest) {
  const size_t comma = text.find(',');
  head = text.substr(0, comma);
  rest = comma == std::string::npos ? std::string() : text.substr(comma + 1);
}

// DDERequest>service,topic,item,result,timeout: the result variable is found the way the fields
// are read (each remainder resolved again before its next cut).
void vrDDERequest(Engine& e, const std::string& params) {
  std::vector<std::string> f = SplitPositional(params, 2);
  f.resize(2);
  std::string topic, item, rest, result, timeout;
  CutAtComma(e.GetVariable(f[1]), topic, rest);
  CutAtComma(e.GetVariable(rest), item, rest);
  CutAtComma(e.GetVariable(rest), result, timeout);
  if (!result.empty()) e.PutVariable(result, "DDE_SERVICE_INVALID");
  e.PerformError(kNoDde);
}

// DDEPoke>service,topic,item,data
void vrDDEPoke(Engine& e, const std::string& params) { e.PerformError(kNoDde); }

}  // namespace

void RegisterDdeHandlers(HandlerRegistry& r) {
  static const HandlerDef defs[] = {
      {"vrDDERequest", vrDDERequest},
      {"vrDDEPoke", vrDDEPoke},
  };
  r.Add(defs);
}

}  // namespace tw
