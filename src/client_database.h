// The database connection: opening the backup server's SQLite database and
// the handle through which the table read runs its statement.
//
// The open sends exactly three PRAGMAs (busy_timeout 5000, locking_mode
// NORMAL, synchronous NORMAL) and "select sqlite_version()"; nothing that
// writes. A failed open leaves no connection open, leaves the database's
// files as they were, and writes one error entry to the diagnostic log. The
// handle never closes its connection: the process exit releases it.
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
// error text when there is a system error number. The system error number
// is errno as SQLite left it: callers clear errno before the call, so that a
// failure without a system call of SQLite's own names no earlier error.
Error ReadDatabaseError(sqlite3* connection);

// Opens the database file at the absolute `path` for reading and writing
// (read-only where writing is refused), creating it empty when it is missing
// and its directory is writable. On failure writes the error entry for the
// call at `where`, leaves no connection open and returns the error.
//
// Before SQLite opens anything, `path` is resolved as SQLite names the
// database's files, and those files are looked at (database_files.h): a path
// that cannot be resolved, and files that the open would wait on, destroy
// or fail on after creating the database, fail the open at once, with
// nothing created, changed or deleted. A failed open closes its connection
// without copying a write-ahead log into the database file, and puts back
// the log and its index as they were (wal_files.h). What SQLite's first read
// does on its own stays done, also when the open then fails: it rolls back a
// hot journal that a writer which died left behind.
Result<ClientDatabase> OpenClientDatabase(
    std::string_view path, SourcePosition where = SourcePosition::Current());

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_CLIENT_DATABASE_H_
