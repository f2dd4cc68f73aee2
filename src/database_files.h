// The files of a database as SQLite names and sees them, looked at before
// SQLite opens anything: the path resolved as SQLite resolves it, and the
// files beside it that would make the open wait, or that the open would
// destroy or fail on after creating the database.
//
// Nothing here opens, creates, changes or deletes a file: the files are only
// examined, so a file put in place or changed between this look and
// SQLite's open is not seen.
#ifndef QUILLOTRAX_SRC_DATABASE_FILES_H_
#define QUILLOTRAX_SRC_DATABASE_FILES_H_

#include <optional>
#include <string>
#include <string_view>

#include "error.h"

namespace quillotrax {

// The most symbolic links that resolving one path follows, as many as Linux
// follows in one path.
inline constexpr int kMaxSymbolicLinks = 40;

// The path after which SQLite names the database file and the files beside
// it: the absolute `path` from the root, element by element, every symbolic
// link replaced by its target (a relative one taken from the link's
// directory; also a last link whose target is missing), "." dropped and ".."
// dropping the element before it, missing elements kept as they are. So a
// linked database and its journal lie beside the link's target.
//
// Fails, with the error of a file that cannot be opened ("unable to open
// database file: " and the system error text, SQLITE_CANTOPEN and the
// system error number), where SQLite could not go on either or would go on
// further than this look: an element that cannot be examined for another
// reason than being missing ("... not a directory", "... permission
// denied"), more than kMaxSymbolicLinks links, a loop among them included
// ("... too many levels of symbolic links"), and a `path` that does not
// begin with "/" ("... invalid argument").
Result<std::string> ResolveDatabasePath(std::string_view path);

// Looks at the files of the database at `database`, a resolved path, and
// gives the error that refuses the open before SQLite opens anything, or
// nothing. The errors have no SQLite codes; "/dir/name.db" stands for
// `database`. In this order:
// - "/dir/name.db" or one of the files beside it that SQLite may open
//   ("/dir/name.db-journal", "-wal", "-shm") is, symbolic links followed, a
//   FIFO or a character or block device, which an open would wait on or
//   which is no database: "unable to open database file: /dir/name.db-wal
//   is a FIFO" ("... is a character device", "... is a block device"),
//   naming the first such file in that order;
// - "/dir/name.db" is missing, or is a regular file that SQLite takes for
//   empty (0 or 1 byte: it reports a file of 1 byte as empty), while the
//   regular file "/dir/name.db-journal" or "/dir/name.db-wal" (links
//   followed) holds at least one byte, which SQLite would delete unread as
//   belonging to no database: "unable to open database file: /dir/name.db
//   is missing but /dir/name.db-wal holds data" ("... is empty but
//   /dir/name.db-journal holds data"), naming the journal before the log;
// - "/dir/name.db" is missing while "/dir/name.db-wal" is a directory (the
//   link itself, where it is one), which SQLite would fail to delete after
//   it has created the database: "unable to open database file:
//   /dir/name.db is missing but /dir/name.db-wal is a directory".
// A file that cannot be examined is left to SQLite. A missing database with
// no companion, or only empty ones, is not refused: SQLite creates it empty.
std::optional<Error> CheckDatabaseFiles(const std::string& database);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_DATABASE_FILES_H_
