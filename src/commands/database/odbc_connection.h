// A database connection through the ODBC driver manager (unixODBC) and the statements run on it.
// Text goes to the driver and comes back in the form it carries whole: the wide calls (UTF-16)
// for drivers that speak them, the narrow calls with the engine's UTF-8 bytes for the others
// (the driver manager's conversion for those handles no character beyond U+FFFF). Every call
// is made inside a Utf8CharacterScope (see odbc_text.h).
#pragma once

#include <sql.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::db {

class OdbcConnection {
 public:
  // Connects with the connection string as written, never prompting. nullptr, with the
  // driver manager's or the driver's messages in `error`, when the connection is not open.
  static std::shared_ptr<OdbcConnection> Open(std::string_view connectionString, std::string& error);
  ~OdbcConnection();
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  SQLHDBC handle() const { return m_dbc; }
  // True when text travels through the wide calls.
  bool wide() const { return m_wide; }

 private:
  OdbcConnection() = default;
  SQLHENV m_env = SQL_NULL_HENV;
  SQLHDBC m_dbc = SQL_NULL_HDBC;
  bool m_connected = false;
  bool m_wide = false;
};

// One statement on a connection, which it keeps alive: a script may close the connection (from
// an event handler, while the rows of a query are being read) without pulling it from under
// the statement.
class OdbcStatement {
 public:
  explicit OdbcStatement(std::shared_ptr<OdbcConnection> connection);
  ~OdbcStatement();
  OdbcStatement(const OdbcStatement&) = delete;
  OdbcStatement& operator=(const OdbcStatement&) = delete;

  // Asked about every 20 ms while a statement runs, on the thread that runs it: the reason to
  // cancel the statement, or nothing to let it go on.
  using Watch = std::function<std::optional<std::string>()>;
  // Runs the SQL text as written. False, with the messages in `error`, when it failed. With a
  // watch, the driver works on a thread of its own while the watch is asked; a reason it gives
  // cancels the statement (drivers honour SQLCancel) and becomes the error.
  bool Execute(std::string_view sql, std::string& error, const Watch& watch = {});
  // Columns of the result (0 when the statement gave no rows, like an INSERT).
  int ColumnCount();
  // A column's name (1-based), as the driver labels it.
  std::string ColumnName(int column);
  enum class Fetch { Row, End, Failed };
  // The next row of the result.
  Fetch Next(std::string& error);
  // Replaces `out` with a column's value of the current row as text (1-based; NULL is the empty
  // text). Values of any length come in pieces. False, with the messages in `error`, on failure.
  bool Value(int column, std::string& out, std::string& error);
  // Rows the statement changed; -1 when the driver cannot say (a query).
  int64_t AffectedRows();

 private:
  std::shared_ptr<OdbcConnection> m_connection;
  SQLHSTMT m_stmt = SQL_NULL_HSTMT;
  bool m_wide = false;
  std::vector<SQLWCHAR> m_wideBuffer;
  std::vector<char> m_narrowBuffer;
};

// The messages a handle holds after a failed call, distinct ones joined by "; ".
std::string DiagnosticText(SQLSMALLINT handleType, SQLHANDLE handle, bool wide);

}  // namespace tw::db
