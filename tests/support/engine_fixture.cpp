// Runs script text in an in-process engine for unit tests.
#include "support/engine_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "interp/engine.h"
#include "platform/none/no_desktop.h"

namespace tw::test {

namespace {
// Script text is written to a temporary folder and run by an engine in this process, with one
// temporary stream for its output and one for its boxes; both are read back once the engine is
// gone. Each stream is written and then read through the same FILE, so the flush and rewind must
// come before the first fread.
std::string ReadStream(std::FILE* f) {
  std::string s;
  std::fflush(f);
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}
}  // namespace

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "twtestXXXXXX").string();
  // mkdtemp replaces the X characters in the buffer itself, so m_path can be taken from tmpl only
  // afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  m_path = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(m_path, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream o(file(name), std::ios::binary);
  o << bytes;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream i(file(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(i), std::istreambuf_iterator<char>());
}

ScriptOutcome RunScriptText(const std::string& text, const std::vector<std::string>& args,
                            const std::function<void(EngineOptions&)>& adjust) {
  TempDir dir;
  dir.write("test.scp", text);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  platform::ConsoleUi ui(err);
  platform::NoDesktop desktop;
  EngineOptions o;
  o.args.push_back("tarnwick");
  for (const auto& a : args) o.args.push_back(a);
  o.firstScriptArg = 0;
  o.commandLine = "tarnwick run " + dir.file("test.scp");
  o.exePath = "/proc/self/exe";
  o.out = out;
  o.ui = &ui;
  o.desktop = &desktop;
  // Called after the defaults are set, so it can override them.
  if (adjust) adjust(o);
  ScriptOutcome r;
  {
    // The inner block destroys the engine before the streams are read, so text written during its
    // destruction is captured too.
    Engine engine(o);
    engine.RunScript3(dir.file("test.scp"), RunKind::File, "0", "", "");
    r.exitCode = engine.exit_code();
  }
  r.out = ReadStream(out);
  r.boxes = ReadStream(err);
  std::fclose(out);
  std::fclose(err);
  return r;
}

}  // namespace tw::test
