// Handlers of the message and input boxes: Message, MessageModal, Input and Ask. The boxes
// themselves are the engine's Ui (real windows with a display, the console without).
#include <string>

#include "commands/families.h"
#include "interp/engine.h"
#include "interp/variable_store.h"

namespace tw {

namespace {

void TakeAppTitle(Engine& e) { e.ui().SetAppTitle(e.app_title.empty() ? "Tarnwick" : e.app_title); }

int Number(const std::string& text) { return MyStrToIntSigned(text); }

// Message>text and MessageModal>text: the whole parameter text is the message, commas included.
// The MSG_* settings are read afresh for every message.
void ShowMessage(Engine& e, const std::string& params, bool modal) {
  platform::MessageRequest r;
  r.ownWindow = e.Setting("MSG_MULTI") == "1";
  r.height = Number(e.Setting("MSG_HEIGHT"));
  r.xpos = e.Setting("MSG_XPOS");
  r.ypos = e.Setting("MSG_YPOS");
  r.stayOnTop = e.FlagOn("MSG_STAYONTOP");
  r.centred = e.FlagOn("MSG_CENTERED");
  r.keepPlace = e.FlagOn("MSG_MEMPOS");
  r.width = Number(e.Setting("MSG_WIDTH"));
  r.text = e.GetVariable(params);
  r.modal = modal;
  TakeAppTitle(e);
  e.ui().ShowMessage(r);
}

void vrMessage(Engine& e, const std::string& params) { ShowMessage(e, params, false); }
void vrMessageModal(Engine& e, const std::string& params) { ShowMessage(e, params, true); }

// Input>result,prompt[,default]: the result name is taken as written; the prompt is resolved;
// the default text is everything after the prompt's comma, resolved. OK stores the typed
// text, Cancel, close and the time-out an empty text; a stopped script stores nothing.
void vrInput(Engine& e, const std::string& params) {
  const size_t comma = params.find(',');
  const std::string result = params.substr(0, comma);
  const std::string rest = comma == std::string::npos ? std::string() : params.substr(comma + 1);
  platform::InputRequest r;
  const size_t second = rest.find(',');
  if (second == std::string::npos) {
    r.prompt = e.GetVariable(rest);
  } else {
    r.prompt = e.GetVariable(rest.substr(0, second));
    r.defaultText = e.GetVariable(rest.substr(second + 1));
  }
  r.password = e.FlagOn("INPUT_PASSWORD");
  const std::string browse = e.Setting("INPUT_BROWSE");
  r.browseType = browse == "0" ? 0 : Number(browse);
  if (browse != "0" && r.browseType == 0) r.browseType = 1;  // shown; a file unless it says 2
  const std::string timeout = e.Setting("INPUT_TIMEOUT");
  r.timeoutMs = timeout == "0" ? 0 : Number(timeout);
  if (r.timeoutMs < 0) r.timeoutMs = 0;
  TakeAppTitle(e);
  std::optional<std::string> typed = e.ui().Input(r);
  if (e.StopRequested()) return;
  e.PutVariable(result, typed.value_or(""));
}

// Ask>prompt,result: "YES" or "NO". ASK_TIMEOUT (milliseconds) answers Yes when it runs out;
// the engine's once-a-second tick closes the question on the first tick after it ran out.
void vrDialog(Engine& e, const std::string& params) {
  const size_t comma = params.find(',');
  const std::string prompt = e.GetVariable(params.substr(0, comma));
  const std::string result = comma == std::string::npos ? std::string() : params.substr(comma + 1);
  int timeout = Number(e.Setting("ASK_TIMEOUT"));
  // The tick counts the time down and answers once nothing is left: the first tick after the
  // time has run out, so 1000 answers on the second tick, 1500 on the third.
  if (timeout > 0) timeout = ((timeout + 999) / 1000 + 1) * 1000;
  else if (timeout < 0) timeout = 1000;  // already over: the first tick answers
  TakeAppTitle(e);
  const bool yes = e.ui().Ask(prompt, timeout);
  e.PutVariable(result, yes ? "YES" : "NO");
}

}  // namespace

void RegisterBoxHandlers(HandlerRegistry& r) {
  static const HandlerDef kHandlers[] = {
      {"vrMessage", vrMessage},
      {"vrMessageModal", vrMessageModal},
      {"vrInput", vrInput},
      {"vrDialog", vrDialog},
  };
  r.Add(kHandlers);
}

}  // namespace tw
