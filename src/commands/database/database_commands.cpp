// Handlers of the database family: connections through ODBC, queries into arrays, statements.
#include <chrono>
#include <string>
#include <vector>

#include "commands/database/database_state.h"
#include "commands/families.h"
#include "interp/engine.h"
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
  std::string error;
  int64_t rows = 0;
  int columns = 0;
  if (!statement.Execute(sql, error)) {
    e.PerformError(error);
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
        name.resize(rowLength);
        name += suffixes[static_cast<size_t>(c - 1)];
        e.PutVariable(name, value, true, "_n_n", arr);
      }
      if (failed) break;
      // The engine stays responsive while a long result is read: the stop key, events.
      const auto now = std::chrono::steady_clock::now();
      if (now - lastPump >= std::chrono::milliseconds(20)) {
        lastPump = now;
        e.ProcessMessages();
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
  std::string error;
  if (!statement.Execute(sql, error)) {
    e.PerformError(error);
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
