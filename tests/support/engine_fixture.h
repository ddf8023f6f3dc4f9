// Runs script text in an in-process engine (console UI, no desktop) and captures what it
// printed, the boxes it showed and its exit code.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tw {
struct EngineOptions;
}

namespace tw::test {

struct ScriptOutcome {
  std::string out;    // standard output (SOWrite/SOWriteLn)
  std::string boxes;  // every box text, one per line, as the console UI prints them
  int exitCode = 0;
};

// Writes `text` to a temporary .scp file and runs it as `tarnwick run FILE args...` would.
// `adjust`, when given, changes the engine's options before the run (sandbox limits, say).
ScriptOutcome RunScriptText(const std::string& text, const std::vector<std::string>& args = {},
                            const std::function<void(EngineOptions&)>& adjust = {});

// A fresh temporary folder, removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  // path() + "/" + name
  std::string file(const std::string& name) const { return m_path + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::string m_path;
};

}  // namespace tw::test
