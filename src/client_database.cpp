#include "client_database.h"

#include <errno.h>
#include <sqlite3.h>

#include <optional>
#include <string>

#include "database_files.h"
#include "system_error_text.h"
#include "wal_files.h"

namespace quillotrax {
namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                           SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX;

// Sent in this order on every new connection; none of them writes.
constexpr const char* kConnectionStatements[] = {
    "PRAGMA busy_timeout = 5000;", "PRAGMA locking_mode = NORMAL;",
    "PRAGMA synchronous = NORMAL;",  // the first read of the file
};

constexpr std::string_view kNotThreadSafe =
    "sqlite library was not compiled for thread-safe operation";
constexpr std::string_view kNoDatabase =
    "sqlite succeeded without returning a database";
// The open-failure entry's message, which the error's text follows.
constexpr std::string_view kOpenFailureMessage =
    "failed to initialize database, got error ";

// Sends the connection statements, then runs "select sqlite_version()" and
// reads its one value, which is not needed further. The first error stops
// it; after the statements only exhausted memory makes it fail.
std::optional<Error> SetUpConnection(sqlite3* connection) {
  for (const char* statement : kConnectionStatements) {
    errno = 0;  // for ReadDatabaseError
    if (sqlite3_exec(connection, statement, nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
      return ReadDatabaseError(connection);
    }
  }
  sqlite3_stmt* statement = nullptr;
  errno = 0;  // for ReadDatabaseError
  if (sqlite3_prepare_v2(connection, "select sqlite_version()", -1, &statement,
                         nullptr) != SQLITE_OK) {
    return ReadDatabaseError(connection);
  }
  std::optional<Error> error;
  errno = 0;  // for ReadDatabaseError
  if (sqlite3_step(statement) == SQLITE_ROW) {
    (void)sqlite3_column_text(statement, 0);
  } else {
    error = ReadDatabaseError(connection);
  }
  sqlite3_finalize(statement);
  return error;
}

// Closes the connection of a failed open without the checkpoint that
// SQLite's close makes of a write-ahead log, which would copy the log into
// the database file and delete it, and puts back the log's files as they
// were before the open.
void CloseFailedOpen(sqlite3* connection, const std::string& database,
                     const WalFiles& before) {
  if (connection != nullptr) {
    sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(connection);
  }
  PutBackWalFiles(database, before);
}

// Opens the connection and sets it up, after the look at the database's
// files. On failure no connection stays open.
Result<sqlite3*> Connect(std::string_view path) {
  if (sqlite3_threadsafe() == 0) return Error(std::string(kNotThreadSafe));
  Result<std::string> resolved = ResolveDatabasePath(path);
  if (!resolved.ok()) return resolved.error();
  const std::string& database = resolved.value();
  if (std::optional<Error> refused = CheckDatabaseFiles(database)) {
    return std::move(*refused);
  }
  const WalFiles before = LookAtWalFiles(database);
  sqlite3* connection = nullptr;
  errno = 0;  // for ReadDatabaseError
  if (sqlite3_open_v2(std::string(path).c_str(), &connection, kOpenFlags,
                      nullptr) != SQLITE_OK) {
    // SQLite has read nothing yet: there is no log to leave alone.
    Error error = ReadDatabaseError(connection);
    if (connection != nullptr) sqlite3_close_v2(connection);
    return error;
  }
  if (connection == nullptr) return Error(std::string(kNoDatabase));
  if (std::optional<Error> error = SetUpConnection(connection)) {
    CloseFailedOpen(connection, database, before);
    return std::move(*error);
  }
  return connection;
}

}  // namespace

Error ReadDatabaseError(sqlite3* connection) {
  const int primary = sqlite3_errcode(connection);
  const int extended = sqlite3_extended_errcode(connection);
  const bool has_system_errno =
      primary == SQLITE_CANTOPEN ||
      (primary == SQLITE_IOERR && extended != SQLITE_IOERR_NOMEM);
  const int system_errno =
      has_system_errno ? sqlite3_system_errno(connection) : 0;
  const char* message = sqlite3_errmsg(connection);
  std::string text = message != nullptr ? message : "";
  if (text.empty()) text = sqlite3_errstr(primary);
  if (system_errno != 0) {
    text += ": ";
    text += SystemErrorText(system_errno);
  }
  return Error(std::move(text), primary, system_errno);
}

Result<ClientDatabase> OpenClientDatabase(std::string_view path,
                                          SourcePosition where) {
  Result<sqlite3*> connected = Connect(path);
  if (!connected.ok()) {
    LogError(where, kOpenFailureMessage, connected.error().text());
    return connected.error();
  }
  return ClientDatabase(connected.value());
}

}  // namespace quillotrax
