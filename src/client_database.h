// The database connection: opening the backup server's SQLite database and
// the handle through which the table read runs its statement.
//
// The open sends exactly three PRAGMAs (busy_timeout 5000, locking_mode
// NORMAL, synchronous NORMAL) and "select sqlite_version()"; nothing that
// writes. A database whose file, or journal, log or shared-memory file, is a
// FIFO or a device when the open begins is refused before SQLite opens
// anything, so that the open does not wait for a FIFO's writer; so is a
// missing or empty database beside a journal or log that holds data, which
// SQLite would delete. A failed open leaves no connection open and writes one
// error entry to the diagnostic log. The handle never closes its connection:
// the process exit releases it.
#ifndef QUILLOTRAX_SRC_CLIENT_DATABASE_H_
#define QUILLOTRAX_SRC_CLIENT_DATABASE_H_

#include <string_view>

#include "diagnostic_log.h"
#include "error.h"

struct sqlite3;

namespace quillotrax {

// The handle of an open database: its one connection, which it does not own
// for closing.
class ClientDatabase {
 public:
  explicit ClientDatabase(sqlite3* connection) : connection_(connection) {}

  sqlite3* connection() const { return connection_; }

 private:
  sqlite3* connection_;
};

// The error of the SQLite call that just failed on `connection` (which may be
// null): its result codes, the system error number for SQLITE_CANTOPEN and
// SQLITE_IOERR (but not SQLITE_IOERR_NOMEM), and the text: SQLite's message,
// or the code's text when the message is empty, then ": " and the system
// error text when there is a system error number.
Error ReadDatabaseError(sqlite3* connection);

// Opens the database file at `path` for reading and writing (read-only where
// writing is refused), creating it empty when it is missing and its
// directory is writable. On failure writes the error entry for the call at
// `where`, leaves no connection open and returns the error.
//
// Before SQLite opens anything, `path` is resolved as SQLite names the file:
// from the root, element by element, every symbolic link followed (also a
// last one whose target is missing; a relative target taken from the link's
// directory), "." and ".." applied, missing elements kept. Where that fails
// for another reason than a missing element (an element that cannot be
// examined, more than 40 links), `path` is used as it is. Below,
// "/dir/name.db" stands for that resolved path. The open then fails at once,
// creating, changing and deleting nothing, with an error that has no SQLite
// codes, when, in this order:
// - "/dir/name.db" or one of the files beside it that SQLite may open
//   ("/dir/name.db-journal", "-wal", "-shm") is, symbolic links followed, a
//   FIFO or a character or block device: "unable to open database file:
//   /dir/name.db-wal is a FIFO" ("... is a character device", "... is a
//   block device"), naming the first such file in that order;
// - "/dir/name.db" is missing or a regular file of 0 bytes while the regular
//   file "/dir/name.db-journal" or "/dir/name.db-wal" (links followed) holds
//   at least one byte, which SQLite would delete unread as belonging to no
//   database: "unable to open database file: /dir/name.db is missing but
//   /dir/name.db-wal holds data" ("... is empty but /dir/name.db-journal
//   holds data"), naming the journal if it holds data, else the log.
// A missing database with no companion, or only empty ones, is still
// created empty. The files are only examined, never opened: a file put in
// place or changed between that look and SQLite's open is not seen.
Result<ClientDatabase> OpenClientDatabase(
    std::string_view path, SourcePosition where = SourcePosition::Current());

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_CLIENT_DATABASE_H_
