#include "database_files.h"

#include <errno.h>
#include <limits.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "system_error_text.h"

namespace quillotrax {
namespace {

constexpr std::string_view kCannotOpen = "unable to open database file: ";

// The error of a database file that cannot be opened, as SQLite gives it.
Error CannotOpen(int system_errno) {
  return Error(std::string(kCannotOpen) + SystemErrorText(system_errno),
               SQLITE_CANTOPEN, system_errno);
}

// Appends the elements of `path` to `resolved`, a path from the root without
// a trailing "/" (empty for the root itself), as SQLite builds the full name
// of a database: "." is dropped, ".." drops the last element of `resolved`,
// and each symbolic link is replaced at once by its target, a relative one
// taken from the link's directory. An element that does not exist is kept
// as it is. Gives 0, or the system error number of the element that cannot
// be examined, ELOOP after more than kMaxSymbolicLinks links.
int AppendPathElements(std::string_view path, std::string& resolved,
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
      return errno;
    }
    if (!S_ISLNK(info.st_mode)) continue;
    if (++links > kMaxSymbolicLinks) return ELOOP;
    std::string target(PATH_MAX, '\0');
    const ssize_t length =
        readlink(resolved.c_str(), target.data(), target.size());
    if (length < 0) return errno;
    // Linux keeps link targets shorter than PATH_MAX.
    if (static_cast<size_t>(length) >= target.size()) return ENAMETOOLONG;
    target.resize(static_cast<size_t>(length));
    resolved.resize(target[0] == '/' ? 0 : resolved.size() - name.size() - 1);
    if (const int error = AppendPathElements(target, resolved, links)) {
      return error;
    }
  }
  return 0;
}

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

// The error for the first of the database's files (kDatabaseFileSuffixes)
// that exists, symbolic links followed, and is a FIFO or a device:
// "unable to open database file: /dir/name.db-journal is a FIFO". Nothing
// when none is; a file that is missing or cannot be examined is left to
// SQLite.
std::optional<Error> FindSpecialFile(const std::string& database) {
  for (std::string_view suffix : kDatabaseFileSuffixes) {
    const std::string file = database + std::string(suffix);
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

// What SQLite finds at the database's own path before it reads it.
enum class DatabaseState {
  kMissing,  // SQLite creates it empty
  kEmpty,    // a regular file that SQLite takes for empty
  kOther,    // anything else, or it cannot be examined
};

DatabaseState StateOf(const std::string& database) {
  struct stat info;
  if (stat(database.c_str(), &info) != 0) {
    return errno == ENOENT ? DatabaseState::kMissing : DatabaseState::kOther;
  }
  // SQLite reports a file of 1 byte as 0 bytes long, so as empty: on some
  // file systems it writes that one byte into a new file itself.
  return S_ISREG(info.st_mode) && info.st_size <= 1 ? DatabaseState::kEmpty
                                                    : DatabaseState::kOther;
}

bool HoldsData(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_size > 0;
}

bool IsDirectory(const struct stat& info) { return S_ISDIR(info.st_mode); }

// A file beside a missing or empty database that the open would destroy, or
// fail on after it has created the database.
struct CompanionAtRisk {
  std::string_view suffix;
  // Whether an empty database puts it at risk too, not only a missing one.
  bool when_empty;
  int (*look)(const char*, struct stat*);  // stat, or lstat for the link
  bool (*at_risk)(const struct stat&);
  std::string_view what;  // what the error says of it
};

// On its first read of a missing or empty database, SQLite deletes the
// journal and the log beside it unread, as belonging to no database; a log
// that is a directory it cannot delete, and then fails, leaving the
// database it has just created. In the order in which they are looked at.
constexpr CompanionAtRisk kCompanionsAtRisk[] = {
    {"-journal", true, stat, HoldsData, "holds data"},
    {"-wal", true, stat, HoldsData, "holds data"},
    {"-wal", false, lstat, IsDirectory, "is a directory"},
};

// The error for the first companion in kCompanionsAtRisk that is at risk
// beside the database at `database`: "unable to open database file:
// /dir/name.db is missing but /dir/name.db-wal holds data" ("... is empty
// but ..."). Nothing otherwise, also when a file cannot be examined.
std::optional<Error> FindCompanionAtRisk(const std::string& database) {
  const DatabaseState state = StateOf(database);
  if (state == DatabaseState::kOther) return std::nullopt;
  for (const CompanionAtRisk& companion : kCompanionsAtRisk) {
    if (state == DatabaseState::kEmpty && !companion.when_empty) continue;
    const std::string file = database + std::string(companion.suffix);
    struct stat info;
    if (companion.look(file.c_str(), &info) != 0) continue;
    if (!companion.at_risk(info)) continue;
    return Error(std::string(kCannotOpen) + database + " is " +
                 (state == DatabaseState::kMissing ? "missing" : "empty") +
                 " but " + file + " " + std::string(companion.what));
  }
  return std::nullopt;
}

// The looks taken before SQLite opens anything, in this order; the first
// error refuses the open.
constexpr std::optional<Error> (*kChecksBeforeOpen[])(const std::string&) = {
    FindSpecialFile,
    FindCompanionAtRisk,
};

}  // namespace

Result<std::string> ResolveDatabasePath(std::string_view path) {
  if (!path.starts_with('/')) return CannotOpen(EINVAL);
  std::string resolved;
  int links = 0;
  if (const int error = AppendPathElements(path, resolved, links)) {
    return CannotOpen(error);
  }
  return resolved.empty() ? std::string("/") : resolved;
}

std::optional<Error> CheckDatabaseFiles(const std::string& database) {
  for (const auto check : kChecksBeforeOpen) {
    if (std::optional<Error> refused = check(database)) return refused;
  }
  return std::nullopt;
}

}  // namespace quillotrax
