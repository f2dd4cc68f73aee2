#include "src/client_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixture_db.h"

namespace quillotrax {
namespace {

using testing::CloseDatabase;
using testing::CreateDatabase;
using testing::ReadFile;
using testing::StdoutCapture;
using testing::TempDir;
using testing::WriteFile;

constexpr std::string_view kEntryMessage =
    "\x1b[31m[error] \x1b[0mfailed to initialize database, got error ";

// Every statement that any connection of this process sends, as SQLite's
// trace hook reports it. The hook is installed on each new connection by an
// automatic extension, before the connection runs anything.
std::vector<std::string>& TracedStatements() {
  static std::vector<std::string> statements;
  return statements;
}

int OnTrace(unsigned, void*, void*, void* sql) {
  TracedStatements().emplace_back(static_cast<const char*>(sql));
  return 0;
}

int InstallTrace(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, OnTrace, nullptr);
  return SQLITE_OK;
}

TEST(ClientDatabaseTest, SendsTheThreePragmasThenTheVersionQueryOnly) {
  TempDir dir;
  const std::string path = dir.File("backup_server.db");
  CreateDatabase(path, "CREATE TABLE clients(id INTEGER);");
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(InstallTrace));
  TracedStatements().clear();
  StdoutCapture capture;
  const Result<ClientDatabase> opened = OpenClientDatabase(path);
  sqlite3_reset_auto_extension();
  ASSERT_TRUE(opened.ok()) << opened.error().text();
  EXPECT_EQ(capture.Text(), "");
  EXPECT_EQ(TracedStatements(), (std::vector<std::string>{
                                    "PRAGMA busy_timeout = 5000;",
                                    "PRAGMA locking_mode = NORMAL;",
                                    "PRAGMA synchronous = NORMAL;",
                                    "select sqlite_version()",
                                }));
  CloseDatabase(opened.value());
}

TEST(ClientDatabaseTest, EmptyFileOpensAndStaysEmpty) {
  TempDir dir;
  const std::string path = dir.File("backup_server.db");
  WriteFile(path, "");
  StdoutCapture capture;
  const Result<ClientDatabase> opened = OpenClientDatabase(path);
  ASSERT_TRUE(opened.ok()) << opened.error().text();
  CloseDatabase(opened.value());
  EXPECT_EQ(capture.Text(), "");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
}

TEST(ClientDatabaseTest, FailedOpensReportOneEntryAndTheError) {
  TempDir dir;
  WriteFile(dir.File("plain"), "hello, this is no database\n");
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
  struct Case {
    std::string path;
    std::string_view want;
    int primary_code;
    int system_errno;
  } cases[] = {
      {dir.File("missing/backup_server.db"),
       "unable to open database file: no such file or directory",
       SQLITE_CANTOPEN, ENOENT},
      {dir.File("folder"), "unable to open database file: is a directory",
       SQLITE_CANTOPEN, EISDIR},
      {dir.File("plain/backup_server.db"),
       "unable to open database file: not a directory", SQLITE_CANTOPEN,
       ENOTDIR},
      {dir.File("plain"), "file is not a database", SQLITE_NOTADB, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    StdoutCapture capture;
    const Result<ClientDatabase> opened =
        OpenClientDatabase(c.path, SourcePosition{"quillotrax/main.cpp", 7});
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().text(), c.want);
    EXPECT_EQ(opened.error().primary_code(), c.primary_code);
    EXPECT_EQ(opened.error().system_errno(), c.system_errno);
    const std::string out = capture.Text();
    ASSERT_GE(out.size(), 22u);
    EXPECT_EQ(out.substr(22), "\x1b[35mquillotrax/main.cpp:7\n\x1b[0m" +
                                  std::string(kEntryMessage) +
                                  std::string(c.want) + "\n");
  }
  // Nothing was created or changed on the way.
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
  EXPECT_EQ(ReadFile(dir.File("plain")), "hello, this is no database\n");
}

// Every entry below a directory, links not followed: its type and mode, and
// its size.
std::map<std::string, std::pair<mode_t, off_t>> ListTree(
    const std::string& root) {
  std::map<std::string, std::pair<mode_t, off_t>> listing;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root)) {
    struct stat info;
    if (lstat(entry.path().c_str(), &info) != 0) continue;
    listing[entry.path().string()] = {info.st_mode, info.st_size};
  }
  return listing;
}

struct CapturedOpen {
  Result<ClientDatabase> result;
  std::string out;  // what the open wrote to standard output
};

// Opens `path` as the run's call on line 7 would, with standard output
// captured only for the open, so that failing checks print as usual.
CapturedOpen OpenCapturingStdout(const std::string& path) {
  StdoutCapture capture;
  Result<ClientDatabase> result =
      OpenClientDatabase(path, SourcePosition{"quillotrax/main.cpp", 7});
  return {std::move(result), capture.Text()};
}

// A FIFO or a device as the database file or beside it is refused before
// SQLite opens anything: opening a FIFO for reading would wait for a writer.
// Without the check none of these cases waits: the FIFOs may be written by
// their owner, and the companions lie beside a missing or empty database,
// which SQLite would create or open and whose companions it would delete.
TEST(ClientDatabaseTest, FifosAndDevicesAreRefusedAndLeftAlone) {
  TempDir dir;
  const std::string real = std::filesystem::canonical(dir.path()).string();
  const auto fifo = [&](std::string_view name) {
    ASSERT_EQ(mkfifo(dir.File(name).c_str(), 0644), 0) << name;
  };
  const auto link = [&](std::string_view target, std::string_view name) {
    ASSERT_EQ(symlink(std::string(target).c_str(), dir.File(name).c_str()), 0);
  };
  fifo("fifo.db");
  fifo("journal.db-journal");
  fifo("wal.db-wal");
  fifo("shm.db-shm");
  link("fifo.db", "link-to-fifo.db");
  link("/dev/null", "null.db");
  // The companions of a linked database lie beside the link's target.
  ASSERT_EQ(mkdir(dir.File("data").c_str(), 0755), 0);
  WriteFile(dir.File("data/empty.db"), "");
  fifo("data/empty.db-journal");
  link("data/empty.db", "linked.db");
  // Only root may make a device node. Its device number names no device, so
  // that opening it would fail at once.
  const bool have_block_device =
      mknod(dir.File("block.db").c_str(), S_IFBLK | 0600, makedev(0, 0)) == 0;

  struct Case {
    std::string path;
    std::string want;
  } cases[] = {
      {dir.File("fifo.db"), real + "/fifo.db is a FIFO"},
      {dir.File("journal.db"), real + "/journal.db-journal is a FIFO"},
      {dir.File("wal.db"), real + "/wal.db-wal is a FIFO"},
      {dir.File("shm.db"), real + "/shm.db-shm is a FIFO"},
      {dir.File("link-to-fifo.db"), real + "/fifo.db is a FIFO"},
      {dir.File("linked.db"), real + "/data/empty.db-journal is a FIFO"},
      {"/dev/null", "/dev/null is a character device"},
      {dir.File("null.db"), "/dev/null is a character device"},
      {dir.File("block.db"), real + "/block.db is a block device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.want.ends_with("block device") && !have_block_device) continue;
    const auto before = ListTree(dir.path());
    const CapturedOpen open = OpenCapturingStdout(c.path);
    // No database file was created and no FIFO removed or replaced.
    EXPECT_EQ(ListTree(dir.path()), before);
    if (open.result.ok()) {
      ADD_FAILURE() << "opened";
      CloseDatabase(open.result.value());
      continue;
    }
    const std::string want = "unable to open database file: " + c.want;
    EXPECT_EQ(open.result.error().text(), want);
    ASSERT_GE(open.out.size(), 22u);
    EXPECT_EQ(open.out.substr(22), "\x1b[35mquillotrax/main.cpp:7\n\x1b[0m" +
                                       std::string(kEntryMessage) + want +
                                       "\n");
  }
}

// Ordinary files beside a database, and a FIFO beside a link to it, where
// SQLite never looks, leave the open as it was.
TEST(ClientDatabaseTest, OrdinaryCompanionsAndLinksStillOpen) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("data").c_str(), 0755), 0);
  CreateDatabase(dir.File("data/real.db"), "CREATE TABLE clients(id);");
  ASSERT_EQ(symlink("data/real.db", dir.File("link.db").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.File("link.db-journal").c_str(), 0644), 0);
  CreateDatabase(dir.File("plain.db"), "CREATE TABLE clients(id);");
  WriteFile(dir.File("plain.db-journal"), "");
  for (const std::string& path : {dir.File("link.db"), dir.File("plain.db")}) {
    SCOPED_TRACE(path);
    const CapturedOpen open = OpenCapturingStdout(path);
    EXPECT_EQ(open.out, "");
    ASSERT_TRUE(open.result.ok()) << open.result.error().text();
    CloseDatabase(open.result.value());
  }
}

}  // namespace
}  // namespace quillotrax
