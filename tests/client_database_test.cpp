#include "src/client_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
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
  EXPECT_EQ(TracedStatements(),
            (std::vector<std::string>{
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

}  // namespace
}  // namespace quillotrax
