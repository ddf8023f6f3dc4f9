// The run's log file and the error routine.
#include <sys/time.h>

#include <cstdio>
#include <ctime>

#include "interp/engine.h"
#include "interp/interpreter.h"
#include "interp/locale_dates.h"

namespace tw {

namespace {

// Stamps text with the local time and sends it to a bounded tail in memory and to the log file,
// which is opened in binary mode so that the CR LF ends stay as written. LogStep does the file
// writing, and both the variable dump and the error routine go through it. The open handle and the
// error count live in the run state, so without a run LogStep drops the text and PerformError
// shows only its box.
std::string Pad(long v, size_t width) {
  // Zeros go in front first and the last `width` characters are kept: 7 at width 3 becomes "0007",
  // then "007".
  std::string s = std::string(width, '0') + std::to_string(v);
  return s.substr(s.size() - width);
}

std::string TimeStamp() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm local{};
  time_t t = tv.tv_sec;
  localtime_r(&t, &local);
  return ShortDateText(local) + " " + Pad(local.tm_hour, 2) + ":" + Pad(local.tm_min, 2) + ":" +
         Pad(local.tm_sec, 2) + ":" + Pad(tv.tv_usec / 1000, 3);
}

bool KeepLogOpen(const Engine& e) {
  const std::string& cl = e.options().commandLine;
  return cl.find("-KEEPLOGOPEN") != std::string::npos || cl.find("/KEEPLOGOPEN") != std::string::npos;
}

}  // namespace

void Engine::LogStep(const std::string& text) {
  if (!m_run) return;
  RunState& rs = m_run->store->run;
  const std::string& file = m_run->logFile.empty() ? rs.LogF : m_run->logFile;
  if (file.empty() && m_options.logTailLines == 0) return;
  std::string line = TimeStamp() + " - " + text + "\r\n";
  if (m_options.logTailLines > 0) {
    // The tail holds lines without their CR LF, hence the two characters cut off.
    m_logTail.push_back(line.substr(0, line.size() - 2));
    while (m_logTail.size() > m_options.logTailLines) m_logTail.pop_front();
  }
  if (file.empty()) return;
  if (KeepLogOpen(*this)) {
    if (!rs.MyLog) rs.MyLog = std::fopen(file.c_str(), "ab");
    if (!rs.MyLog) return;
    std::fwrite(line.data(), 1, line.size(), rs.MyLog);
    // The handle stays open between steps, so without the flush the newest lines could sit in the
    // stdio buffer.
    std::fflush(rs.MyLog);
    return;
  }
  std::FILE* f = std::fopen(file.c_str(), "ab");
  if (!f) return;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

void WriteVariableDump(Engine& e) {
  VariableStore& vs = e.vars();
  e.LogStep("*** START VARIABLES ***");
  // The test comes before the decrement because the index is unsigned: depth 3 visits scopes 2, 1,
  // 0 and depth 0 visits none.
  for (size_t s = vs.depth(); s-- > 0;) {
    const Scope& sc = vs.scope(s);
    for (size_t i = sc.size(); i-- > 0;) e.LogStep(sc.at(i).VarName + "=" + sc.at(i).Value);
  }
  e.LogStep("*** END VARIABLES ***");
}

void Engine::PerformError(const std::string& text) {
  if (!m_run) {
    ownBoxes().MessageDlg(text, platform::BoxType::Information, platform::kButtonOK);
    return;
  }
  RunState& rs = m_run->store->run;
  ++rs.NumErrors;
  std::string line = std::to_string(LineNumber());
  // Either setting suppresses the box alone; the count, LAST_ERROR and the log entry still follow.
  if (!FlagOn("IGNOREERRORS") && !IsSet("ONERROR")) {
    platform::BoxAnswer a = ownBoxes().MessageDlg("Error in : " + rs.MacroName + "\r\nLine: " + line + " - " + text,
                                            platform::BoxType::Information,
                                            platform::kButtonOK | platform::kButtonAbort);
    if (a == platform::BoxAnswer::Abort) Stop("Abort in the error box");
  }
  PutVariable("LAST_ERROR", text);
  if (!rs.LogF.empty()) {
    LogStep("Error In Line: " + line + " - " + text);
  } else if (m_options.logTailLines > 0) {  // the flight recorder keeps errors also without a log
    m_logTail.push_back(TimeStamp() + " - Error In Line: " + line + " - " + text);
    while (m_logTail.size() > m_options.logTailLines) m_logTail.pop_front();
  }
  rs.onerror = true;
  // The callback comes last, so it finds LAST_ERROR and the error count already updated.
  if (m_options.onScriptError) m_options.onScriptError(*this, text);
}

}  // namespace tw
