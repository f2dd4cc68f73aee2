#include "client_database.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "system_error_text.h"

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

// The files that SQLite may open for a database: the file itself, then
// beside it its rollback journal, write-ahead log and shared-memory index.
constexpr std::string_view kDatabaseFileSuffixes[] = {"", "-journal", "-wal",
                                                      "-shm"};

// Files that are refused: opening a FIFO for reading blocks until a writer
// appears, and a device is no database file.
struct SpecialFileKind {
  mode_t type;  // as in st_mode & S_IFMT
  std::string_view name;
};
constexpr SpecialFileKind kSpecialFileKinds[] = {
    {S_IFIFO, "a FIFO"},
    {S_IFCHR, "a character device"},
    {S_IFBLK, "a block device"},
};

constexpr std::string_view kCannotOpen = "unable to open database file: ";

// The path after which SQLite names the files beside the database: the path
// with its symbolic links resolved, as SQLite resolves it, so that the
// journal of a linked database lies beside the link's target. The path
// itself when it cannot be resolved, as for a missing file.
std::string ResolvedPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string text(resolved);
  free(resolved);
  return text;
}

// The error for the first of the database's files (kDatabaseFileSuffixes)
// that exists, symbolic links followed, and is a FIFO or a device: "unable
// to open database file: /dir/name.db-journal is a FIFO". Nothing when none
// is; a file that is missing or cannot be examined is left to SQLite.
//
// The files are only examined, never opened. A file that turns special after
// this look is not seen: SQLite opens the database a moment later, and its
// journal or log only when it first reads the database.
std::optional<Error> FindSpecialFile(const std::string& path) {
  const std::string base = ResolvedPath(path);
  for (std::string_view suffix : kDatabaseFileSuffixes) {
    const std::string file = base + std::string(suffix);
    struct stat info;
    if (stat(file.c_str(), &info) != 0) continue;
    for (const SpecialFileKind& kind : kSpecialFileKinds) {
      if ((info.st_mode & S_IFMT) != kind.type) continue;
      return Error(std::string(kCannotOpen) + file + " is " +
                   std::string(kind.name));
    }
  }
  return std::nullopt;
}

// Opens the connection and sends its settings, after refusing a database
// whose files include a FIFO or a device. On failure no connection stays
// open.
Result<sqlite3*> Connect(const std::string& path) {
  if (sqlite3_threadsafe() == 0) return Error(std::string(kNotThreadSafe));
  if (std::optional<Error> special = FindSpecialFile(path)) {
    return std::move(*special);
  }
  sqlite3* connection = nullptr;
  if (sqlite3_open_v2(path.c_str(), &connection, kOpenFlags, nullptr) !=
      SQLITE_OK) {
    Error error = ReadDatabaseError(connection);
    if (connection != nullptr) sqlite3_close_v2(connection);
    return error;
  }
  if (connection == nullptr) return Error(std::string(kNoDatabase));
  for (const char* statement : kConnectionStatements) {
    if (sqlite3_exec(connection, statement, nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
      Error error = ReadDatabaseError(connection);
      sqlite3_close_v2(connection);
      return error;
    }
  }
  return connection;
}

// Runs "select sqlite_version()" and reads its one value, which is not
// needed further; only exhausted memory makes it fail.
std::optional<Error> QueryVersion(sqlite3* connection) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection, "select sqlite_version()", -1, &statement,
                         nullptr) != SQLITE_OK) {
    return ReadDatabaseError(connection);
  }
  std::optional<Error> error;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    (void)sqlite3_column_text(statement, 0);
  } else {
    error = ReadDatabaseError(connection);
  }
  sqlite3_finalize(statement);
  return error;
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
  Result<sqlite3*> connected = Connect(std::string(path));
  std::optional<Error> error;
  if (!connected.ok()) {
    error = connected.error();
  } else {
    error = QueryVersion(connected.value());
    if (error) sqlite3_close_v2(connected.value());
  }
  if (error) {
    LogError(where, kOpenFailureMessage, error->text());
    return std::move(*error);
  }
  return ClientDatabase(connected.value());
}

}  // namespace quillotrax
