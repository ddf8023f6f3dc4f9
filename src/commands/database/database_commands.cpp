// Handlers of the database family: connections through ODBC, queries into arrays, statements.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands/database/database_state.h"
#include "commands/families.h"
#include "interp/engine.h"
#include "interp/number_format.h"
#include "interp/param_split.h"
#include "interp/text.h"

namespace tw {

namespace {

constexpr const char* kNoValidConnection = "No valid connection";

// Every field ends at the next comma; the last one takes the rest. Commas inside SQL or a
// connection string come in through a variable.
std::vector<std::string> Fields(const std::string& params, size_t count) {
  std::vector<std::string> f = SplitPositional(params, count);
  f.resize(count);
  return f;
}

// The stop key, Ctrl+C, or the exit command (which an event handler may run between rows).
bool StopOrExit(Engine& e) { return e.StopRequested() || (e.HasRun() && e.run0().Terminated); }

// What one statement may take: the memory the driver fills while it runs (some read a whole
// result there) and the text of the rows stored in variables.
constexpr int64_t kMaxResultBytes = int64_t{1} << 30;

// The process's resident memory in bytes; 0 when it cannot be read.
int64_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long long size = 0, resident = 0;
  const bool read = std::fscanf(f, "%lld %lld", &size, &resident) == 2;
  std::fclose(f);
  return read ? resident * static_cast<int64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// Watches one statement: the stop request (the engine's pump runs meanwhile), DB_TIMEOUT, and
// the memory the driver takes while it runs.
class StatementWatch {
 public:
  explicit StatementWatch(Engine& e)
      : m_e(e), m_start(std::chrono::steady_clock::now()), m_startResident(ResidentBytes()) {
    int64_t seconds = 0;
    if (e.IsSet("DB_TIMEOUT") && TryTextToInt64(std::string(TrimBlanks(e.Setting("DB_TIMEOUT"))), seconds) && seconds > 0)
      m_timeoutSeconds = seconds;
  }
  // The reason to give the statement up, or nothing; `memory` also watches the process's growth.
  std::optional<std::string> Check(bool memory) {
    m_e.ProcessMessages();
    if (StopOrExit(m_e)) return std::string("the statement was stopped");
    if (m_timeoutSeconds > 0 && std::chrono::steady_clock::now() - m_start > std::chrono::seconds(m_timeoutSeconds))
      return "not done within " + std::to_string(m_timeoutSeconds) + " seconds (DB_TIMEOUT)";
    if (memory && m_startResident > 0 && ResidentBytes() - m_startResident > kMaxResultBytes)
      return "the driver took more than " + std::to_string(kMaxResultBytes >> 20) + " MiB of memory for the result";
    return std::nullopt;
  }
  db::OdbcStatement::Watch Running() {
    return [this] { return Check(true); };
  }

 private:
  Engine& m_e;
  std::chrono::steady_clock::time_point m_start;
  int64_t m_startResident;
  int64_t m_timeoutSeconds = 0;
};

// A failure is a script error, unless the run is ending anyway.
void ReportFailure(Engine& e, const std::string& error) {
  if (!StopOrExit(e)) e.PerformError(error);
}

std::shared_ptr<db::OdbcConnection> ConnectionOf(Engine& e, const std::string& referenceText) {
  return e.Family<db::DatabaseState>().At(MyStrToIntSigned(e.GetVariable(referenceText)));
}

// DBConnect>connection string,reference
void vrDBConnect(Engine& e, const std::string& params) {
  std::vector<std::string> f = Fields(params, 2);
  const std::string connectionString = e.GetVariable(f[0]);
  db::DatabaseState& state = e.Family<db::DatabaseState>();
  std::string error;
  std::shared_ptr<db::OdbcConnection> connection = db::OdbcConnection::Open(connectionString, error);
  state.connections.push_back(connection);
  if (connection)
    e.PutVariable(f[1], std::to_string(state.connections.size()));
  else
    e.PutVariable(f[1], "ERR " + error);
}

// DBQuery>reference,SQL,array,rows variable,fields variable[,use field names]
void vrDBQuery(Engine& e, const std::string& params) {
  std::vector<std::string> f = Fields(params, 6);
  std::shared_ptr<db::OdbcConnection> connection = ConnectionOf(e, f[0]);
  if (!connection) {
    e.PerformError(kNoValidConnection);
    return;
  }
  const std::string sql = e.GetVariable(f[1]);
  const std::string& arr = f[2];
  const bool useNames = e.GetVariable(f[5]) == "1";

  db::OdbcStatement statement(connection);
  StatementWatch watch(e);
  std::string error;
  int64_t rows = 0;
  int columns = 0;
  int64_t stored = 0;
  if (!statement.Execute(sql, error, watch.Running())) {
    ReportFailure(e, error);
  } else {
    columns = statement.ColumnCount();
    // The names under which each field of a row is stored follow "arr_<row>_".
    std::vector<std::string> suffixes;
    for (int c = 1; c <= columns; ++c) suffixes.push_back("_" + (useNames ? statement.ColumnName(c) : std::to_string(c)));
    std::string name, value;
    auto lastPump = std::chrono::steady_clock::now();
    while (columns > 0 && !StopOrExit(e)) {
      db::OdbcStatement::Fetch fetched = statement.Next(error);
      if (fetched == db::OdbcStatement::Fetch::End) break;
      if (fetched == db::OdbcStatement::Fetch::Failed) {
        e.PerformError(error);
        break;
      }
      ++rows;
      name = arr;
      name += '_';
      name += std::to_string(rows);
      const size_t rowLength = name.size();
      bool failed = false;
      for (int c = 1; c <= columns; ++c) {
        if (!statement.Value(c, value, error)) {
          e.PerformError(error);
          failed = true;
          break;
        }
        stored += static_cast<int64_t>(value.size());
        if (stored > kMaxResultBytes) {
          e.PerformError("the result is larger than " + std::to_string(kMaxResultBytes >> 20) +
                         " MiB; the rows before it are stored");
          failed = true;
          break;
        }
        name.resize(rowLength);
        name += suffixes[static_cast<size_t>(c - 1)];
        e.PutVariable(name, value, true, "_n_n", arr);
      }
      if (failed) break;
      // The engine stays responsive while a long result is read: the stop key, events.
      const auto now = std::chrono::steady_clock::now();
      if (now - lastPump >= std::chrono::milliseconds(20)) {
        lastPump = now;
        if (std::optional<std::string> why = watch.Check(false)) {
          ReportFailure(e, *why);
          break;
        }
      }
    }
  }
  e.PutVariable(f[4], std::to_string(rows > 0 ? columns : 0));
  e.PutVariable(f[3], std::to_string(rows));
  e.PutVariable(arr, "<array>", true, "_n_n", arr);
}

// DBExec>reference,SQL,result
void vrDBExec(Engine& e, const std::string& params) {
  std::vector<std::string> f = Fields(params, 3);
  std::shared_ptr<db::OdbcConnection> connection = ConnectionOf(e, f[0]);
  if (!connection) {
    e.PerformError(kNoValidConnection);
    return;
  }
  const std::string sql = e.GetVariable(f[1]);
  db::OdbcStatement statement(connection);
  StatementWatch watch(e);
  std::string error;
  if (!statement.Execute(sql, error, watch.Running())) {
    ReportFailure(e, error);
    e.PutVariable(f[2], "0");
    return;
  }
  e.PutVariable(f[2], std::to_string(statement.AffectedRows()));
}

// DBClose>reference
void vrDBClose(Engine& e, const std::string& params) {
  db::DatabaseState& state = e.Family<db::DatabaseState>();
  const int64_t reference = MyStrToIntSigned(e.GetVariable(params));
  if (!state.At(reference)) return;
  state.connections[static_cast<size_t>(reference - 1)].reset();
}

}  // namespace

void RegisterDatabaseHandlers(HandlerRegistry& r) {
  static const HandlerDef defs[] = {
      {"vrDBConnect", vrDBConnect},
      {"vrDBQuery", vrDBQuery},
      {"vrDBExec", vrDBExec},
      {"vrDBClose", vrDBClose},
  };
  r.Add(defs);
}

}  // namespace tw
