#include "src/wal_files.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/fixture_db.h"

namespace quillotrax {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The regular files beside a database by suffix ("", "-wal", "-shm"), with
// their bytes; a missing file is absent.
using Files = std::map<std::string, std::string>;

void Lay(const std::string& database, const Files& files) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string path = database + suffix;
    const auto file = files.find(suffix);
    if (file == files.end()) {
      std::filesystem::remove(path);
    } else {
      WriteFile(path, file->second);
    }
  }
}

Files Found(const std::string& database) {
  Files files;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string path = database + suffix;
    if (std::filesystem::exists(path)) files[suffix] = ReadFile(path);
  }
  return files;
}

// What a failed open may leave is put back as it was; what it cannot have
// made (a log with data) stays.
TEST(WalFilesTest, PutsBackWhatTheOpenCreatedOrRebuilt) {
  struct Case {
    std::string description;
    Files before;  // when the open began
    Files after;   // when the failed open was closed
    Files want;
  } cases[] = {
      {"a log and an index created beside a database whose header asks "
       "for a log",
       {{"", "database"}},
       {{"", "database"}, {"-wal", ""}, {"-shm", "index"}},
       {{"", "database"}}},
      {"an index cut short and rebuilt",
       {{"", "database"}, {"-wal", "frames"}, {"-shm", "stale index"}},
       {{"", "database"}, {"-wal", "frames"}, {"-shm", "rebuilt index!"}},
       {{"", "database"}, {"-wal", "frames"}, {"-shm", "stale index"}}},
      {"an index created beside a log",
       {{"", "database"}, {"-wal", "frames"}},
       {{"", "database"}, {"-wal", "frames"}, {"-shm", "index"}},
       {{"", "database"}, {"-wal", "frames"}}},
      {"a log with data that appeared meanwhile",
       {{"", "database"}},
       {{"", "database"}, {"-wal", "frames"}},
       {{"", "database"}, {"-wal", "frames"}}},
      {"nothing changed",
       {{"", "database"}, {"-wal", "frames"}, {"-shm", "index"}},
       {{"", "database"}, {"-wal", "frames"}, {"-shm", "index"}},
       {{"", "database"}, {"-wal", "frames"}, {"-shm", "index"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    TempDir dir;
    const std::string database = dir.File("server.db");
    Lay(database, c.before);
    const WalFiles before = LookAtWalFiles(database);
    Lay(database, c.after);
    PutBackWalFiles(database, before);
    EXPECT_EQ(Found(database), c.want);
  }
}

// A connection of another process that has the database open in
// write-ahead-log mode uses the index as it is: it is not put back then.
TEST(WalFilesTest, LeavesTheIndexWhileAnotherProcessHasTheDatabaseOpen) {
  TempDir dir;
  const std::string database = dir.File("server.db");
  testing::CreateDatabase(database,
                          "PRAGMA journal_mode = WAL;\n"
                          "CREATE TABLE clients(id);\n");
  const WalFiles stale = {.index_bytes = "a stale index"};
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // opens the database, reads, and stays open
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, "SELECT * FROM clients", nullptr,
                                     nullptr, nullptr) == SQLITE_OK;
    char byte = opened ? 1 : 0;
    (void)!write(ready[1], &byte, 1);
    (void)!read(done[0], &byte, 1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1) << "the other process could not read";
  const std::string in_use = ReadFile(database + "-shm");
  ASSERT_FALSE(in_use.empty());
  PutBackWalFiles(database, stale);
  EXPECT_EQ(ReadFile(database + "-shm"), in_use);

  (void)!write(done[1], &byte, 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Now that no connection is open, the same call puts the index back.
  PutBackWalFiles(database, stale);
  EXPECT_EQ(ReadFile(database + "-shm"), "a stale index");
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

}  // namespace
}  // namespace quillotrax
