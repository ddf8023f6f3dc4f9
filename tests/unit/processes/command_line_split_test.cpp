// Splitting command lines into program arguments.
#include "commands/processes/command_line_split.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using Args = std::vector<std::string>;

struct SplitCase {
  const char* line;
  Args expected;
};

TEST(CommandLineSplit, Table) {
  const SplitCase cases[] = {
      {"prog a b c", {"prog", "a", "b", "c"}},
      {"  prog \t a\t\tb  ", {"prog", "a", "b"}},
      // The program name keeps its backslashes and ends at its closing quote.
      {R"("C:\Program Files\app\x.exe" a)", {R"(C:\Program Files\app\x.exe)", "a"}},
      {R"("p q"r s)", {"p q", "r", "s"}},
      {R"("unterminated program)", {"unterminated program"}},
      {R"(p\" a)", {R"(p\")", "a"}},
      // Quotes group and are removed.
      {R"(p "a b c" d e)", {"p", "a b c", "d", "e"}},
      {R"(p d"e f"g h)", {"p", "de fg", "h"}},
      {R"(p "unterminated arg)", {"p", "unterminated arg"}},
      // Backslashes: literal unless a quote follows; 2n+1 before a quote escape it.
      {R"(p "ab\"c" "\\" d)", {"p", R"(ab"c)", R"(\)", "d"}},
      {R"(p a\\\b d)", {"p", R"(a\\\b)", "d"}},
      {R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
      {R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
      {R"(p C:\dir\ x)", {"p", R"(C:\dir\)", "x"}},
      // Doubled quotes: inside a quoted part they give a quote and end the part.
      {R"(p a"b"" c d)", {"p", R"(ab")", "c", "d"}},
      {R"(p """a b""")", {"p", R"("a)", R"(b")"}},
      {R"(p """")", {"p", R"(")"}},
      {R"(p "a""b")", {"p", R"(a"b)"}},
      // Empty arguments.
      {R"(p "" x "")", {"p", "", "x", ""}},
      {R"(p "")", {"p", ""}},
      {R"(sh -c "exit 3")", {"sh", "-c", "exit 3"}},
      // Nothing to run.
      {"", {}},
      {" \t ", {}},
      {R"("")", {""}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.expected) << c.line;
}

TEST(CommandLineSplit, ArgumentsAlone) {
  EXPECT_EQ(SplitArguments(R"( "a b" c\d)"), (Args{"a b", R"(c\d)"}));
  EXPECT_EQ(SplitArguments(R"("C:\x y\z")"), (Args{R"(C:\x y\z)"}));
  EXPECT_EQ(SplitArguments(""), Args{});
  EXPECT_EQ(SplitArguments("   "), Args{});
}

}  // namespace
}  // namespace tw
