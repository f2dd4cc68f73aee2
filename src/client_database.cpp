#include "client_database.h"

#include <errno.h>
#include <limits.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The most symbolic links that resolving one path follows, as many as Linux
// follows in one path.
constexpr int kMaxSymbolicLinks = 40;

// Appends the elements of `path` to `resolved`, a path from the root without
// a trailing "/" (empty for the root itself), as SQLite builds the full name
// of a database: "." is dropped, ".." drops the last element of `resolved`,
// and each symbolic link is replaced at once by its target, a relative one
// taken from the link's directory. An element that does not exist is kept
// as it is. False when an element cannot be examined for any other reason or
// after more than kMaxSymbolicLinks links.
bool AppendPathElements(std::string_view path, std::string& resolved,
                        int& links) {
  while (!path.empty()) {
    const std::string_view name = path.substr(0, path.find('/'));
    path.remove_prefix(std::min(name.size() + 1, path.size()));
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      resolved.resize(resolved.empty() ? 0 : resolved.rfind('/'));
      continue;
    }
    resolved.append("/").append(name);
    struct stat info;
    if (lstat(resolved.c_str(), &info) != 0) {
      if (errno == ENOENT) continue;
      return false;
    }
    if (!S_ISLNK(info.st_mode)) continue;
    if (++links > kMaxSymbolicLinks) return false;
    std::string target(PATH_MAX, '\0');
    const ssize_t length =
        readlink(resolved.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) {
      return false;
    }
    target.resize(static_cast<size_t>(length));
    resolved.resize(target[0] == '/' ? 0 : resolved.size() - name.size() - 1);
    if (!AppendPathElements(target, resolved, links)) return false;
  }
  return true;
}

// The path after which SQLite names the database file and the files beside
// it: from the root, with every symbolic link followed, also a last one
// whose target is missing, so that a linked database and its journal lie
// beside the link's target. The path itself when it cannot be resolved (an
// element cannot be examined, or too many links): that is left to SQLite.
std::string ResolvedPath(const std::string& path) {
  if (path.empty()) return path;
  std::string resolved;
  int links = 0;
  if (path[0] != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return path;
    const bool ok = AppendPathElements(cwd, resolved, links);
    free(cwd);
    if (!ok) return path;
  }
  if (!AppendPathElements(path, resolved, links)) return path;
  return resolved.empty() ? "/" : resolved;
}

// The error for the first of the database's files (kDatabaseFileSuffixes)
// beside `base`, the resolved path, that exists, symbolic links followed,
// and is a FIFO or a device: "unable to open database file:
// /dir/name.db-journal is a FIFO". Nothing when none is; a file that is
// missing or cannot be examined is left to SQLite.
std::optional<Error> FindSpecialFile(const std::string& base) {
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

// The files beside a database that hold committed or half-written data, in
// the order in which they are looked at: the rollback journal, then the
// write-ahead log. SQLite deletes either unread when the database beside it
// is missing or empty, as belonging to no database.
constexpr std::string_view kLogSuffixes[] = {"-journal", "-wal"};

// The error when the database file at `base`, the resolved path, is missing
// or a regular file of 0 bytes while a regular file in kLogSuffixes beside it
// holds data: "unable to open database file: /dir/name.db is missing but
// /dir/name.db-wal holds data" ("... is empty but ..."). Nothing otherwise,
// also when a file cannot be examined. An empty path names SQLite's own
// temporary database, beside which nothing lies.
std::optional<Error> FindLogBesideEmptyDatabase(const std::string& base) {
  struct stat info;
  std::string_view state;
  if (stat(base.c_str(), &info) != 0) {
    if (errno != ENOENT || base.empty()) return std::nullopt;
    state = "missing";
  } else if (S_ISREG(info.st_mode) && info.st_size == 0) {
    state = "empty";
  } else {
    return std::nullopt;
  }
  for (std::string_view suffix : kLogSuffixes) {
    const std::string file = base + std::string(suffix);
    if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size > 0) {
      return Error(std::string(kCannotOpen) + base + " is " +
                   std::string(state) + " but " + file + " holds data");
    }
  }
  return std::nullopt;
}

// The looks taken before SQLite opens anything, in this order, each given
// the resolved path; the first error refuses the open. The files are only
// examined, never opened, and a file that changes after the look is not
// seen: SQLite opens the database a moment later, and its journal or log
// only when it first reads the database.
constexpr std::optional<Error> (*kChecksBeforeOpen[])(const std::string&) = {
    FindSpecialFile,
    FindLogBesideEmptyDatabase,
};

// Opens the connection and sends its settings, after the checks of
// kChecksBeforeOpen. On failure no connection stays open.
Result<sqlite3*> Connect(const std::string& path) {
  if (sqlite3_threadsafe() == 0) return Error(std::string(kNotThreadSafe));
  const std::string resolved = ResolvedPath(path);
  for (const auto check : kChecksBeforeOpen) {
    if (std::optional<Error> refused = check(resolved)) {
      return std::move(*refused);
    }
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
