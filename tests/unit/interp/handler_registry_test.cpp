// The command table and the registered handlers agree: every handler serves a command of the
// table, and only the three pairs of codes that are one command share a handler.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "interp/command_table.h"
#include "interp/handler_registry.h"
#include "interp/text.h"

namespace tw {
namespace {

TEST(HandlerRegistry, EveryHandlerServesACommandOfTheTable) {
  std::set<std::string> tableNames;
  for (const CommandDef& d : CommandTable()) tableNames.insert(UpperAscii(d.handler));
  tableNames.insert(UpperAscii(kDialogBlockReader));
  tableNames.insert(UpperAscii(kTextCaptureReset));
  // Reached by the dispatcher directly, by these names.
  for (const char* direct : {kResetDialogAction, kAddDialogHandler, kAddTrayHandler}) tableNames.insert(UpperAscii(direct));
  for (const std::string& name : Handlers().Names())
    EXPECT_TRUE(tableNames.count(name)) << name << " is registered but no command uses it";
}

TEST(HandlerRegistry, OnlyTheKnownPairsShareAHandler) {
  std::map<std::string, std::string> codesByHandler;
  for (const CommandDef& d : CommandTable()) {
    std::string& codes = codesByHandler[UpperAscii(d.handler)];
    codes += codes.empty() ? d.code : std::string(" ") + d.code;
  }
  std::set<std::string> shared;
  for (const auto& [handler, codes] : codesByHandler)
    if (codes.find(' ') != std::string::npos) shared.insert(codes);
  EXPECT_EQ(shared, (std::set<std::string>{"RPL STR", "MNU SEL", "TBR TOO"}));
}

}  // namespace
}  // namespace tw
