// Connections and statements over the ODBC calls; messages from the diagnostic records.
#include "commands/database/odbc_connection.h"

#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "commands/database/odbc_text.h"
#include "interp/text.h"

namespace tw::db {

namespace {

bool Succeeded(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// Text that is UTF-8 stays as it is; a driver's bytes in another encoding are read as
// Windows-1252, as the engine reads any text.
void AppendDriverBytes(std::string& out, const char* bytes, size_t count) {
  std::string_view piece(bytes, count);
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass for
  // ASCII.
  if (std::all_of(piece.begin(), piece.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out.append(piece);
    return;
  }
  out += BytesToUtf8(piece);
}

// Reads diagnostic record number `record`, counted from 1; `found` turns false when there is no
// such record, which is how DiagnosticText knows to end its loop. The driver reports the full
// message length even when it had to cut the text, so the length is limited to what the buffer
// holds without its terminator: a wide message of 1500 characters yields 1023. A negative length
// counts as 0.
std::string OneDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, bool wide, bool& found) {
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  std::string one;
  found = false;
  if (wide) {
    SQLWCHAR state[6] = {};
    std::vector<SQLWCHAR> message(1024);
    SQLRETURN r = SQLGetDiagRecW(handleType, handle, record, state, &native, message.data(),
                                 static_cast<SQLSMALLINT>(message.size()), &length);
    if (!Succeeded(r)) return one;
    found = true;
    AppendSqlText(one, message.data(), std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), message.size() - 1));
  } else {
    SQLCHAR state[6] = {};
    std::vector<SQLCHAR> message(2048);
    SQLRETURN r = SQLGetDiagRec(handleType, handle, record, state, &native, message.data(),
                                static_cast<SQLSMALLINT>(message.size()), &length);
    if (!Succeeded(r)) return one;
    found = true;
    AppendDriverBytes(one, reinterpret_cast<const char*>(message.data()),
                      std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), message.size() - 1));
  }
  return one;
}

// Whether the wide calls carry text to this connection's driver and back unchanged: a driver
// that speaks them answers the text as given; behind a driver that does not, the driver
// manager's conversion loses what lies beyond U+FFFF.
bool WideCallsKeepText(SQLHDBC dbc) {
  static const std::basic_string<SQLWCHAR> probe = ToSqlText("SELECT '\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80'");
  SQLWCHAR answer[64] = {};
  SQLINTEGER length = 0;
  // SQLNativeSqlW takes a pointer to non-const text, so it gets a copy and the shared probe stays
  // unchanged for the comparison.
  std::basic_string<SQLWCHAR> text = probe;
  SQLRETURN r = SQLNativeSqlW(dbc, text.data(), SQL_NTS, answer, static_cast<SQLINTEGER>(std::size(answer)), &length);
  // An answer that filled the buffer was cut and cannot be compared. False is no connection error;
  // it only makes the statements use the narrow calls.
  if (!Succeeded(r) || length < 0 || static_cast<size_t>(length) >= std::size(answer)) return false;
  return std::basic_string<SQLWCHAR>(answer, static_cast<size_t>(length)) == probe;
}

}  // namespace

// Joins up to 20 records with "; ". The handle type must belong to the handle. An empty result
// means the driver gave no usable message, and the callers then put in a text of their own.
std::string DiagnosticText(SQLSMALLINT handleType, SQLHANDLE handle, bool wide) {
  std::string text;
  if (handle == SQL_NULL_HANDLE) return text;
  for (SQLSMALLINT record = 1; record <= 20; ++record) {
    bool found = false;
    std::string one = OneDiagnostic(handleType, handle, record, wide, found);
    if (!found) break;
    // A message is one line of the error box and the log: drivers' line breaks become blanks.
    for (char& c : one)
      if (c == '\n' || c == '\r') c = ' ';
    while (!one.empty() && (one.back() == ' ' || one.back() == ';')) one.pop_back();
    // A message already contained in the collected text is dropped. The trimming above comes first
    // so that "Login failed;" and "Login failed" count as the same message.
    if (one.empty() || text.find(one) != std::string::npos) continue;
    if (!text.empty()) text += "; ";
    text += one;
  }
  return text;
}

std::shared_ptr<OdbcConnection> OdbcConnection::Open(std::string_view connectionString, std::string& error) {
  Utf8CharacterScope utf8;
  // The object exists before any handle does, so each early return below lets the destructor free
  // whatever was allocated so far. That is why a failed allocation sets its handle back to null.
  std::shared_ptr<OdbcConnection> c(new OdbcConnection());
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &c->m_env))) {
    c->m_env = SQL_NULL_HENV;
    error = "The ODBC driver manager cannot be used";
    return nullptr;
  }
  // ODBC wants the version declared on the environment before a connection handle is allocated
  // from it.
  SQLSetEnvAttr(c->m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, c->m_env, &c->m_dbc))) {
    c->m_dbc = SQL_NULL_HDBC;
    error = DiagnosticText(SQL_HANDLE_ENV, c->m_env, false);
    if (error.empty()) error = "The ODBC driver manager cannot make a connection";
    return nullptr;
  }
  // The connection string goes as the script wrote it (its UTF-8 bytes).
  std::string text(connectionString);
  // The length parameter is a SQLSMALLINT, so the count is capped at 32767; a size of 40000 would
  // otherwise wrap to a negative number. SQL_DRIVER_NOPROMPT keeps the driver from opening a
  // dialog for missing details.
  SQLRETURN r = SQLDriverConnect(c->m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                 static_cast<SQLSMALLINT>(std::min<size_t>(text.size(), 32767)), nullptr, 0, nullptr,
                                 SQL_DRIVER_NOPROMPT);
  if (!Succeeded(r)) {
    error = DiagnosticText(SQL_HANDLE_DBC, c->m_dbc, false);
    if (error.empty()) error = "The connection could not be opened";
    return nullptr;
  }
  // Set only after a successful connect, because the destructor disconnects on this flag. The wide
  // probe comes afterwards since it needs an open connection; until then diagnostics are read with
  // the narrow calls.
  c->m_connected = true;
  c->m_wide = WideCallsKeepText(c->m_dbc);
  return c;
}

// ODBC requires this order: disconnect, free the connection, then free the environment it was
// allocated from.
OdbcConnection::~OdbcConnection() {
  Utf8CharacterScope utf8;
  if (m_connected) SQLDisconnect(m_dbc);
  if (m_dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
  if (m_env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

// The connection must not be null. `m_wide` reads through the member because the parameter has
// been moved from, so m_connection has to stay declared before m_wide. Sharing ownership keeps the
// connection open while a statement uses it, even if the script's reference is reset meanwhile.
OdbcStatement::OdbcStatement(std::shared_ptr<OdbcConnection> connection)
    : m_connection(std::move(connection)), m_wide(m_connection->wide()) {}

OdbcStatement::~OdbcStatement() {
  Utf8CharacterScope utf8;
  if (m_stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
}

bool OdbcStatement::Execute(std::string_view sql, std::string& error, const Watch& watch) {
  Utf8CharacterScope utf8;
  if (m_stmt == SQL_NULL_HSTMT && !Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, m_connection->handle(), &m_stmt))) {
    m_stmt = SQL_NULL_HSTMT;
    error = DiagnosticText(SQL_HANDLE_DBC, m_connection->handle(), m_wide);
    if (error.empty()) error = "The connection cannot run statements";
    return false;
  }
  // Closes a result left open by an earlier Execute, so the same handle can run another statement.
  SQLFreeStmt(m_stmt, SQL_CLOSE);
  std::basic_string<SQLWCHAR> wideText;
  std::string narrowText;
  if (m_wide) wideText = ToSqlText(sql);
  else narrowText = std::string(sql);
  auto run = [&] {
    Utf8CharacterScope threadUtf8;
    return m_wide ? SQLExecDirectW(m_stmt, wideText.data(), static_cast<SQLINTEGER>(wideText.size()))
                  : SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(narrowText.data()),
                                  static_cast<SQLINTEGER>(narrowText.size()));
  };
  SQLRETURN r = SQL_ERROR;
  std::optional<std::string> cancelled;
  if (!watch) {
    r = run();
  } else {
    // The statement handle is the driver's alone while it runs; SQLCancel is the one call
    // another thread may make on it.
    std::mutex m;
    // The worker runs the statement while this thread calls `watch` about every 20 ms. Here `m`
    // guards `r` and `done`.
    std::condition_variable finished;
    bool done = false;
    std::thread worker([&] {
      SQLRETURN result = run();
      std::lock_guard<std::mutex> lock(m);
      r = result;
      done = true;
      finished.notify_one();
    });
    std::unique_lock<std::mutex> lock(m);
    while (!done) {
      if (!cancelled) {
        // The lock is released around `watch`, which may take a while, so that the worker can
        // store its result meanwhile. Once a reason is given, `watch` is not asked again and
        // SQLCancel is sent once; the loop then waits for the driver to return.
        lock.unlock();
        cancelled = watch();
        if (cancelled) SQLCancel(m_stmt);
        lock.lock();
      }
      // The predicate looks at `done` before sleeping, so a finish signalled while `watch` was
      // running is not missed.
      finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; });
    }
    lock.unlock();
    // The worker uses `wideText`, `narrowText` and `m_stmt` by reference, so it must have ended
    // before this function returns.
    worker.join();
  }
  // A given reason wins even if the statement still completed, so the caller sees a failure with
  // that reason as its error.
  if (cancelled) {
    error = *cancelled;
    return false;
  }
  // SQL_NO_DATA is a success here: ODBC returns it for an UPDATE or DELETE that touched no row.
  if (Succeeded(r) || r == SQL_NO_DATA) return true;
  error = DiagnosticText(SQL_HANDLE_STMT, m_stmt, m_wide);
  if (error.empty()) error = "The statement failed";
  return false;
}

// A statement without a result set has 0 columns, and vrDBQuery then fetches nothing.
int OdbcStatement::ColumnCount() {
  Utf8CharacterScope utf8;
  SQLSMALLINT columns = 0;
  if (m_stmt == SQL_NULL_HSTMT || !Succeeded(SQLNumResultCols(m_stmt, &columns))) return 0;
  return columns;
}

std::string OdbcStatement::ColumnName(int column) {
  Utf8CharacterScope utf8;
  std::string out;
  SQLSMALLINT bytes = 0;
  // SQLColAttributeW reports the length in bytes, unlike SQLGetDiagRecW, which counts characters;
  // hence the division. With two-byte units, 8 bytes make a name of 4 units.
  if (m_wide) {
    SQLWCHAR name[512];
    if (Succeeded(SQLColAttributeW(m_stmt, static_cast<SQLUSMALLINT>(column), SQL_DESC_LABEL, name, sizeof name,
                                   &bytes, nullptr)))
      AppendSqlText(out, name, std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(bytes, 0)) / sizeof(SQLWCHAR),
                                                std::size(name) - 1));
  } else {
    char name[1024];
    if (Succeeded(SQLColAttribute(m_stmt, static_cast<SQLUSMALLINT>(column), SQL_DESC_LABEL, name, sizeof name,
                                  &bytes, nullptr)))
      AppendDriverBytes(out, name, std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(bytes, 0)), sizeof name - 1));
  }
  return out;
}

// `error` is written only for Failed; End is the normal finish after the last row.
OdbcStatement::Fetch OdbcStatement::Next(std::string& error) {
  Utf8CharacterScope utf8;
  SQLRETURN r = SQLFetch(m_stmt);
  if (Succeeded(r)) return Fetch::Row;
  if (r == SQL_NO_DATA) return Fetch::End;
  error = DiagnosticText(SQL_HANDLE_STMT, m_stmt, m_wide);
  if (error.empty()) error = "Reading the rows failed";
  return Fetch::Failed;
}

namespace {

// Reads one value through SQLGetData into `out`, piece by piece. Unit is SQLWCHAR (wide) or
// char (narrow); `append` turns units into the engine's UTF-8. Long values come in pieces that
// are joined before converting, so a character split between two pieces stays whole.
template <class Unit, class Append>
SQLRETURN ReadPieces(SQLHSTMT stmt, int column, SQLSMALLINT cType, std::vector<Unit>& buffer, std::string& out,
                     Append append) {
  // The buffer belongs to the caller and keeps its size, so later values reuse it.
  if (buffer.empty()) buffer.resize(8192 / sizeof(Unit));
  const SQLLEN bufferBytes = static_cast<SQLLEN>(buffer.size() * sizeof(Unit));
  std::vector<Unit> pieces;
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN r = SQLGetData(stmt, static_cast<SQLUSMALLINT>(column), cType, buffer.data(), bufferBytes, &indicator);
    if (r == SQL_NO_DATA) break;  // the piece before held the whole rest
    if (!Succeeded(r)) return r;
    // A NULL adds nothing to `out`, so the caller cannot tell it from an empty text.
    if (indicator == SQL_NULL_DATA) return SQL_SUCCESS;
    // A piece that does not hold the rest fills the buffer but its terminator.
    const bool more = indicator == SQL_NO_TOTAL || indicator >= bufferBytes;
    // Each SQLGetData call continues where the last one stopped. A narrow value of 20000 bytes
    // with the 8192-byte buffer reports 20000, then 11809, then 3618, and gives pieces of 8191,
    // 8191 and 3618 units.
    const size_t units = more ? buffer.size() - 1 : static_cast<size_t>(indicator) / sizeof(Unit);
    // A value that fits in one piece is converted straight from the buffer, without the copy into
    // `pieces`.
    if (!more && pieces.empty()) {
      append(out, buffer.data(), units);
      return SQL_SUCCESS;
    }
    pieces.insert(pieces.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(units));
    if (!more) break;
  }
  append(out, pieces.data(), pieces.size());
  return SQL_SUCCESS;
}

}  // namespace

// Columns count from 1. Many drivers only let SQLGetData move forward through a row, so read them
// in ascending order, each once, as vrDBQuery does. Conversion waits for the last piece, so `out`
// stays empty after a failure.
bool OdbcStatement::Value(int column, std::string& out, std::string& error) {
  Utf8CharacterScope utf8;
  out.clear();
  SQLRETURN r = m_wide ? ReadPieces(m_stmt, column, SQL_C_WCHAR, m_wideBuffer, out, AppendSqlText)
                       : ReadPieces(m_stmt, column, SQL_C_CHAR, m_narrowBuffer, out, AppendDriverBytes);
  if (Succeeded(r)) return true;
  error = DiagnosticText(SQL_HANDLE_STMT, m_stmt, m_wide);
  if (error.empty()) error = "Reading a value failed";
  return false;
}

// Gives -1 without a statement or when the count cannot be read; vrDBExec passes that on to the
// script, whereas a failed statement gives it 0.
int64_t OdbcStatement::AffectedRows() {
  Utf8CharacterScope utf8;
  SQLLEN rows = -1;
  if (m_stmt == SQL_NULL_HSTMT || !Succeeded(SQLRowCount(m_stmt, &rows))) return -1;
  return rows;
}

}  // namespace tw::db
