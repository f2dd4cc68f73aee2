// The write-ahead log ("-wal") and its shared-memory index ("-shm") beside a
// database: what lay there before an open, and putting them back after the
// open failed.
//
// An open of a database in write-ahead-log mode creates the log when the
// database's header asks for one and it is missing, and creates the index
// or, as the first connection, cuts it short and rebuilds it, before it can
// fail on the database's content. SQLite's close would then copy the log
// into the database and delete both; the tool closes a failed open without
// that (SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE) and puts back the rest here, so
// that a failed open leaves the files as they were.
//
// The files are put back only where SQLite itself may delete them: while no
// connection of any process has the database open in write-ahead-log mode,
// which a write lock on SQLite's shared-lock bytes of the database file
// shows (each such connection holds a read lock there for as long as it is
// open) and keeps so (a connection must take a read lock there to begin to
// read). With another connection open, its files are left as they are.
#ifndef QUILLOTRAX_SRC_WAL_FILES_H_
#define QUILLOTRAX_SRC_WAL_FILES_H_

#include <optional>
#include <string>

namespace quillotrax {

// What lay beside a database before its open. The defaults put back
// nothing.
struct WalFiles {
  bool log_existed = true;    // false: "-wal" was missing
  bool index_existed = true;  // false: "-shm" was missing
  // The bytes of "-shm", where it was a regular file that could be read.
  std::optional<std::string> index_bytes;
};

// Looks at "-wal" and "-shm" beside the database at `database` (a resolved
// path), symbolic links not followed, and reads "-shm" where it is a regular
// file. Changes nothing.
WalFiles LookAtWalFiles(const std::string& database);

// After a failed open of `database` whose connection is closed: where no
// connection has the database open (see above), deletes a "-wal" that was
// missing before and is now an empty regular file, deletes a "-shm" that
// was missing before and is now a regular file, and writes back the bytes
// of a "-shm" that were read before, where they changed. Does nothing else,
// and nothing at all when the database file cannot be opened for writing or
// the lock is refused; errors are ignored.
void PutBackWalFiles(const std::string& database, const WalFiles& before);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_WAL_FILES_H_
