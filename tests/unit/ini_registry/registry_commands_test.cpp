// RegistryWriteKey's choice between a 32-bit number and a string, seen in the hive file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/engine_fixture.h"

namespace tw {
namespace {

using test::TempDir;

// Points the registry at a fresh folder for the life of the object.
class ConfigHome {
 public:
  // The old value is copied before setenv, which may invalidate the pointer from getenv. m_had
  // tells an unset variable from one set to an empty string, so the destructor can restore either
  // state.
  explicit ConfigHome(const std::string& path) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  ~ConfigHome() {
    if (m_had) setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }

 private:
  bool m_had = false;
  std::string m_old;
};

TEST(RegistryCommands, WholeNumbersBecome32BitNumbers) {
  // Decimal text must fit a signed 32-bit number, so 2147483648 stays a string, while hex text may
  // use all 32 bits, as $FFFFFFFF does. A leading blank is accepted; a trailing one makes the text
  // a string.
  const std::pair<const char*, const char*> cases[] = {
      {"123", "dword:0000007b"},
      {"2147483647", "dword:7fffffff"},
      {"-2147483648", "dword:80000000"},
      {"2147483648", "\"2147483648\""},
      {"-2147483649", "\"-2147483649\""},
      {"+7", "dword:00000007"},
      {"-0", "dword:00000000"},
      {" 42", "dword:0000002a"},
      {"42 ", "\"42 \""},
      {"$FFFFFFFF", "dword:ffffffff"},
      {"0x10", "dword:00000010"},
      {"x1F", "dword:0000001f"},
      {"$100000000", "\"$100000000\""},
      {"0x", "\"0x\""},
      {"1.5", "\"1.5\""},
      {"12a", "\"12a\""},
      {"", "\"\""},
  };
  TempDir dir;
  // Declared after dir, so it is destroyed first and the variable is restored before the folder
  // object goes.
  ConfigHome home(dir.path());
  std::string script;
  for (size_t i = 0; i < std::size(cases); ++i)
    script += "RegistryWriteKey>HKEY_CURRENT_USER,Numbers,n" + std::to_string(i) + "," + cases[i].first + "\n";
  // Set after the table's lines, so it affects just the last write: 123 is stored as a string here
  // but as dword:0000007b under n0.
  script += "Let>REG_INTASSTR=1\nRegistryWriteKey>HKEY_CURRENT_USER,Numbers,text,123\n";
  test::ScriptOutcome r = test::RunScriptText(script);
  EXPECT_EQ(r.boxes, "");
  std::string hive = dir.read("tarnwick/registry/HKEY_CURRENT_USER.reg");
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string line = "\"n" + std::to_string(i) + "\"=" + cases[i].second + "\n";
    EXPECT_NE(hive.find(line), std::string::npos) << "[" << cases[i].first << "] " << hive;
  }
  EXPECT_NE(hive.find("\"text\"=\"123\"\n"), std::string::npos);
}

}  // namespace
}  // namespace tw
