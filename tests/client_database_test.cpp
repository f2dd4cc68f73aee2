#include "src/client_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/file_tree.h"
#include "tests/fixture_db.h"
#include "tests/masked_entries.h"

namespace quillotrax {
namespace {

using testing::CloseDatabase;
using testing::CreateDatabase;
using testing::LinkChain;
using testing::ListTree;
using testing::MaskedOpenFailureEntry;
using testing::MaskVolatileFields;
using testing::ReadFile;
using testing::StdoutCapture;
using testing::TempDir;
using testing::Tree;
using testing::TreeEntry;
using testing::WithDirectory;
using testing::WriteFile;

// The position that the tests' open calls give for the run's call.
constexpr std::string_view kOpenCall = "quillotrax/main.cpp:7";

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

TEST(ClientDatabaseTest, FailedOpensReportOneEntryAndTheError) {
  TempDir dir;
  WriteFile(dir.File("plain"), "hello, this is no database\n");
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
  // Links that the look before the open refuses to follow further, with a
  // log holding data beside their missing end, which SQLite would delete.
  ASSERT_EQ(symlink("loop.db", dir.File("loop.db").c_str()), 0);
  WriteFile(dir.File("loop.db-wal"), "frames");
  const Tree chain(LinkChain("server.db", 41, "target.db"));
  WriteFile(chain.dir().File("target.db-wal"), "frames");
  // Directories that exist, in a path longer than SQLite takes (512 bytes):
  // SQLite fails without a system call of its own.
  std::string deep = dir.File("");
  for (int i = 0; i < 12; ++i) {
    deep += std::string(50, 'd') + "/";
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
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
      {dir.File("loop.db"),
       "unable to open database file: too many levels of symbolic links",
       SQLITE_CANTOPEN, ELOOP},
      {chain.dir().File("server.db"),
       "unable to open database file: too many levels of symbolic links",
       SQLITE_CANTOPEN, ELOOP},
      {deep + "backup_server.db", "unable to open database file",
       SQLITE_CANTOPEN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Left over from an earlier call: no entry names it.
    errno = EXDEV;
    const CapturedOpen open = OpenCapturingStdout(c.path);
    ASSERT_FALSE(open.result.ok());
    EXPECT_EQ(open.result.error().text(), c.want);
    EXPECT_EQ(open.result.error().primary_code(), c.primary_code);
    EXPECT_EQ(open.result.error().system_errno(), c.system_errno);
    EXPECT_EQ(MaskVolatileFields(open.out),
              MaskedOpenFailureEntry(kOpenCall, c.want));
  }
  // Nothing was created or changed on the way.
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
  EXPECT_FALSE(std::filesystem::exists(deep + "backup_server.db"));
  EXPECT_FALSE(std::filesystem::exists(chain.dir().File("target.db")));
  EXPECT_EQ(ReadFile(dir.File("plain")), "hello, this is no database\n");
  EXPECT_EQ(ReadFile(dir.File("loop.db-wal")), "frames");
  EXPECT_EQ(ReadFile(chain.dir().File("target.db-wal")), "frames");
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
    EXPECT_EQ(MaskVolatileFields(open.out),
              MaskedOpenFailureEntry(kOpenCall, want));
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

// A database that is missing or empty (to SQLite, also of 1 byte) while a
// rollback journal or a write-ahead log with data lies beside it is refused
// before SQLite opens anything: SQLite would create the file, or open the
// empty one, and delete the journal or log unread on its first read. So is a
// missing database beside a log that is a directory, which SQLite would
// create and then fail to delete the log. The files beside the resolved
// path count: beside a link's target, also a missing one, not beside the
// link. The journal is named before the log.
TEST(ClientDatabaseTest, CompanionsAtRiskBesideAMissingOrEmptyDatabaseAreKept) {
  using enum TreeEntry::Kind;
  struct Case {
    std::string_view description;
    std::vector<TreeEntry> entries;
    std::string_view path;  // below the directory
    // The error after "unable to open database file: ", with "<dir>" for
    // the directory.
    std::string_view want;
  } cases[] = {
      {"missing database, log with data",
       {{kFile, "server.db-wal", "committed frames"}},
       "server.db",
       "<dir>/server.db is missing but <dir>/server.db-wal holds data"},
      {"empty database, journal with data",
       {{kFile, "server.db", ""}, {kFile, "server.db-journal", "pages"}},
       "server.db",
       "<dir>/server.db is empty but <dir>/server.db-journal holds data"},
      {"database of 1 byte, log with data",
       {{kFile, "server.db", "x"}, {kFile, "server.db-wal", "frames"}},
       "server.db",
       "<dir>/server.db is empty but <dir>/server.db-wal holds data"},
      {"missing database, log is a directory",
       {{kDirectory, "server.db-wal"}},
       "server.db",
       "<dir>/server.db is missing but <dir>/server.db-wal is a directory"},
      {"journal and log with data: the journal is named",
       {{kFile, "server.db-journal", "pages"},
        {kFile, "server.db-wal", "frames"}},
       "server.db",
       "<dir>/server.db is missing but <dir>/server.db-journal holds data"},
      {"empty journal, log with data: the log is named",
       {{kFile, "server.db", ""},
        {kFile, "server.db-journal", ""},
        {kFile, "server.db-wal", "frames"}},
       "server.db",
       "<dir>/server.db is empty but <dir>/server.db-wal holds data"},
      {"link to a missing target in another directory",
       {{kDirectory, "links", ""},
        {kDirectory, "data", ""},
        {kLink, "links/server.db", "../data/moved.db"},
        {kFile, "data/moved.db-wal", "frames"}},
       "links/server.db",
       "<dir>/data/moved.db is missing but <dir>/data/moved.db-wal holds data"},
      {"link to a link to an empty target",
       {{kDirectory, "data", ""},
        {kLink, "first.db", "second.db"},
        {kLink, "second.db", "data/empty.db"},
        {kFile, "data/empty.db", ""},
        {kFile, "data/empty.db-journal", "pages"}},
       "first.db",
       "<dir>/data/empty.db is empty but <dir>/data/empty.db-journal holds "
       "data"},
      {"linked directory, \".\" and \"..\" in the path",
       {{kDirectory, "data", ""},
        {kLink, "via", "data"},
        {kFile, "data/server.db-wal", "frames"}},
       "via/../via/./server.db",
       "<dir>/data/server.db is missing but <dir>/data/server.db-wal holds "
       "data"},
      {"FIFO beside a dangling link's target",
       {{kDirectory, "links", ""},
        {kDirectory, "data", ""},
        {kLink, "links/server.db", "../data/gone.db"},
        {kFifo, "data/gone.db-journal", ""}},
       "links/server.db",
       "<dir>/data/gone.db-journal is a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const Tree tree(c.entries);
    const auto before = ListTree(tree.dir().path());
    const CapturedOpen open = OpenCapturingStdout(tree.dir().File(c.path));
    EXPECT_EQ(ListTree(tree.dir().path()), before);
    tree.ExpectDataKept();
    if (open.result.ok()) {
      ADD_FAILURE() << "opened";
      CloseDatabase(open.result.value());
      continue;
    }
    const std::string want = WithDirectory(
        "unable to open database file: " + std::string(c.want), tree.real());
    EXPECT_EQ(open.result.error().text(), want);
    EXPECT_EQ(open.result.error().primary_code(), 0);
    EXPECT_EQ(open.result.error().system_errno(), 0);
    EXPECT_EQ(MaskVolatileFields(open.out),
              MaskedOpenFailureEntry(kOpenCall, want));
  }
}

// A missing database with only empty companions is created as before, and
// data beside a link, where SQLite never looks, does not stop it: SQLite
// creates the link's missing target.
TEST(ClientDatabaseTest, MissingDatabaseWithoutDataBesideItIsCreated) {
  using enum TreeEntry::Kind;
  struct Case {
    std::string_view description;
    std::vector<TreeEntry> entries;
    std::string_view path;     // below the directory
    std::string_view created;  // the file that the open creates, empty
  } cases[] = {
      {"empty log", {{kFile, "server.db-wal", ""}}, "server.db", "server.db"},
      {"empty journal",
       {{kFile, "server.db-journal", ""}},
       "server.db",
       "server.db"},
      {"data beside the link, not beside its missing target",
       {{kDirectory, "links", ""},
        {kDirectory, "data", ""},
        {kLink, "links/server.db", "../data/moved.db"},
        {kFile, "links/server.db-journal", "pages"},
        {kFile, "links/server.db-wal", "frames"}},
       "links/server.db",
       "data/moved.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const Tree tree(c.entries);
    const CapturedOpen open = OpenCapturingStdout(tree.dir().File(c.path));
    EXPECT_EQ(open.out, "");
    ASSERT_TRUE(open.result.ok()) << open.result.error().text();
    CloseDatabase(open.result.value());
    struct stat info;
    ASSERT_EQ(lstat(tree.dir().File(c.created).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    tree.ExpectDataKept();
  }
}

}  // namespace
}  // namespace quillotrax
