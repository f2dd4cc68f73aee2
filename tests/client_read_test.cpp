/*
 * Exercises FindAllClients against small SQLite files built for each case, checking three things
 * per read: what reached the sink, the joined error text, and the masked entry written to standard
 * output. ReadAll opens the database, captures standard output only around the read, and closes it
 * afterwards, so each comparison sees just what FindAllClients wrote. Cases cover a missing table,
 * an empty table, duplicates, many long rows, a slow sink, failing column conversions, a damaged
 * page and a lock held by another connection. SelectAllStatement and AppendQuotedIdentifier are
 * checked directly.
 */
#include "src/client_read.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "src/time_text.h"
#include "tests/fixture_db.h"
#include "tests/masked_entries.h"
#include "tests/record_copies.h"

namespace quillotrax {
namespace {

using testing::CloseDatabase;
using testing::CreateDatabase;
using testing::RecordCopies;
using testing::StdoutCapture;
using testing::TempDir;

// Call position handed to every read; the entries show it joined as "quillotrax/main.cpp:40".
constexpr SourcePosition kReadCall{"quillotrax/main.cpp", 40};

// Opens `path` as the tool does, failing the test if that does not work.
ClientDatabase Open(const std::string& path) {
  Result<ClientDatabase> opened = OpenClientDatabase(path);
  // ADD_FAILURE marks the test failed but lets it go on, so the caller still gets a value back.
  if (!opened.ok()) ADD_FAILURE() << opened.error().text();
  return opened.value();
}

// What one read of the database at `path` gives, opened as the tool does.
struct ReadOutcome {
  RecordCopies list;
  CollectedError errors;
  std::string out;  // what the read wrote to standard output
};

ReadOutcome ReadAll(const std::string& path) {
  ClientDatabase database = Open(path);
  // Capture starts after the open, so the output compared holds only the read's entry.
  StdoutCapture capture;
  ReadOutcome outcome;
  outcome.errors = FindAllClients(database, outcome.list, kReadCall);
  outcome.out = capture.Text();
  CloseDatabase(database);
  return outcome;
}

// The statement error entry of the read at kReadCall, masked.
std::string ErrorEntry(std::string_view errors, int64_t rows) {
  // `rows` is the count the entry reports: 0 when nothing was delivered, 3 when three records
  // reached the list before or despite errors.
  return testing::MaskedStatementErrorEntry("quillotrax/main.cpp:40", errors,
                                            rows);
}

TEST(ClientReadTest, StatementQuotesTheTableName) {
  EXPECT_EQ(SelectAllStatement(), "SELECT * FROM `clients`");
  // 23 is six for SELECT, three for " * ", four for FROM, one space and nine for the backquoted
  // name.
  EXPECT_EQ(SelectAllStatement().size(), 23u);
  struct Case {
    std::string_view name, want;
  } cases[] = {
      {"clients", "`clients`"},
      {"main.clients", "`main`.`clients`"},
      {"a`b", "`a``b`"},
      {"", "``"},
  };
  // The cases show the rules: a dotted name is split and each part quoted, an inner backquote is
  // doubled, and an empty name still yields a pair of backquotes.
  for (const Case& c : cases) {
    std::string quoted;
    AppendQuotedIdentifier(c.name, quoted);
    EXPECT_EQ(quoted, c.want);
  }
}

TEST(ClientReadTest, MissingTableLeavesTheListUnsetWithOneError) {
  TempDir dir;
  CreateDatabase(dir.File("db"), "CREATE TABLE other(x);");
  const ReadOutcome read = ReadAll(dir.File("db"));
  EXPECT_FALSE(read.list.is_set());
  EXPECT_EQ(read.errors.text(), "no such table: clients");
  // A failed prepare delivers no rows, so the entry counts 0.
  EXPECT_EQ(testing::MaskVolatileFields(read.out),
            ErrorEntry("no such table: clients", 0));
}

TEST(ClientReadTest, EmptyTableGivesASetEmptyListAndNoEntry) {
  TempDir dir;
  CreateDatabase(dir.File("db"),
                 "CREATE TABLE clients(id INTEGER, name TEXT);");
  const ReadOutcome read = ReadAll(dir.File("db"));
  ASSERT_TRUE(read.list.is_set());
  EXPECT_TRUE(read.list.records().empty());
  EXPECT_FALSE(read.errors.present());
  // With no error there is no entry at all, not even an empty one.
  EXPECT_EQ(read.out, "");
}

TEST(ClientReadTest, RowsKeepDeliveryOrderAndDuplicates) {
  TempDir dir;
  CreateDatabase(dir.File("db"),
                 "CREATE TABLE clients(id INTEGER, name TEXT, note TEXT);"
                 "INSERT INTO clients VALUES (2, 'b', 'x'), (1, 'a', 'y'),"
                 " (2, 'b', 'x');");
  const ReadOutcome read = ReadAll(dir.File("db"));
  EXPECT_FALSE(read.errors.present());
  ASSERT_TRUE(read.list.is_set());
  const std::vector<ClientsInfo>& rows = read.list.records();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Id, 2);
  EXPECT_EQ(rows[0].Name, "b");
  EXPECT_EQ(rows[1].Id, 1);
  EXPECT_EQ(rows[1].Name, "a");
  // The note column matches no field, so it is ignored; the whole third record equals the first.
  EXPECT_EQ(rows[2], rows[0]);
  EXPECT_EQ(read.out, "");
}

// Each row's record reaches the list with its texts intact: texts viewed in
// SQLite's buffers and texts made from integers and dates, row after row.
TEST(ClientReadTest, TextsOfManyRowsStayIntact) {
  TempDir dir;
  CreateDatabase(dir.File("db"),
                 "CREATE TABLE clients(id INTEGER, name TEXT, lastseen DATE,"
                 " virtualmain INTEGER, uid BLOB);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1"
                 " FROM n WHERE i < 3000)"
                 " INSERT INTO clients SELECT i,"
                 " printf('%.500c', char(65 + i % 26)) || i, 1700000000 + i,"
                 " i * 7, CAST(printf('u%d', i) AS BLOB) FROM n;");
  const ReadOutcome read = ReadAll(dir.File("db"));
  EXPECT_FALSE(read.errors.present());
  ASSERT_TRUE(read.list.is_set());
  ASSERT_EQ(read.list.records().size(), 3000u);
  // Every one of the 3000 rows is checked, because a record still viewing a buffer reused by a
  // later step would show another row's text. For i = 1: 500 'B's then "1", Lastseen built from
  // second 1700000001, Virtualmain "7", Uid "u1".
  for (int64_t i = 1; i <= 3000; ++i) {
    SCOPED_TRACE(i);
    const ClientsInfo& record = read.list.records()[static_cast<size_t>(i - 1)];
    ASSERT_EQ(record.Id, i);
    ASSERT_EQ(record.Name, std::string(500, static_cast<char>('A' + i % 26)) +
                               std::to_string(i));
    ASSERT_EQ(record.Lastseen,
              TimestampText(PointInTime{1'700'000'000 + i, 0, 0}));
    ASSERT_EQ(record.Virtualmain, std::to_string(i * 7));
    ASSERT_EQ(record.Uid, "u" + std::to_string(i));
  }
}

// A sink that takes its time over every record, as encoding it into fresh
// memory can.
class SlowSink final : public ClientSink {
 public:
  void Start() override {}
  void Add(const ClientsInfo&) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
};

// The elapsed time is the read's own: records that take 300 ms to hand on
// leave a quick read unreported.
TEST(ClientReadTest, TimeTheSinkTakesIsNotTheReads) {
  TempDir dir;
  CreateDatabase(dir.File("db"),
                 "CREATE TABLE clients(id INTEGER);"
                 "INSERT INTO clients VALUES (1), (2);");
  ClientDatabase database = Open(dir.File("db"));
  StdoutCapture capture;
  SlowSink sink;
  const auto start = std::chrono::steady_clock::now();
  const CollectedError errors = FindAllClients(database, sink, kReadCall);
  const auto took = std::chrono::steady_clock::now() - start;
  CloseDatabase(database);
  EXPECT_FALSE(errors.present());
  // Two Adds at 150 ms each take at least 300 ms inside FindAllClients; the empty output then
  // shows that time did not count as the read's.
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_EQ(capture.Text(), "");
}

TEST(ClientReadTest, FailingConversionsAreJoinedInRowOrder) {
  TempDir dir;
  CreateDatabase(
      dir.File("db"),
      "CREATE TABLE clients(id INTEGER, bytes_used_files TEXT);"
      "INSERT INTO clients VALUES (1, 'abc'), (2, '7'), (3, 'abc');");
  const ReadOutcome read = ReadAll(dir.File("db"));
  const std::string one =
      "sql: Scan error on column index 1, name \"bytes_used_files\": "
      "converting driver.Value type string (\"abc\") to a int64: invalid "
      "syntax";
  // Rows 1 and 3 fail on 'abc' while row 2 converts '7', so two identical messages are joined with
  // "; " in row order.
  EXPECT_EQ(read.errors.text(), one + "; " + one);
  ASSERT_TRUE(read.list.is_set());
  ASSERT_EQ(read.list.records().size(), 3u);
  // A failing row keeps what the columns before the failing one gave.
  EXPECT_EQ(read.list.records()[0].Id, 1);
  EXPECT_EQ(read.list.records()[1].BytesUsedFiles, 7);
  // All three rows were still added, so the entry counts 3 despite the errors.
  EXPECT_EQ(testing::MaskVolatileFields(read.out),
            ErrorEntry(one + "; " + one, 3));
}

// Overwrites page `page` (counted from 1) of the file with garbage.
void SpoilPage(const std::string& path, int page, int page_size) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  // Pages count from 1, so page 4 of 512 bytes starts at offset 1536.
  file.seekp(static_cast<std::streamoff>(page - 1) * page_size);
  const std::string garbage(page_size, '\xff');
  file.write(garbage.data(), page_size);
}

TEST(ClientReadTest, DamagedPageKeepsTheRowsReadBeforeIt) {
  TempDir dir;
  const std::string path = dir.File("db");
  // One row per leaf page, so that the fourth leaf holds the fourth row.
  CreateDatabase(
      path,
      "PRAGMA page_size = 512;"
      "CREATE TABLE clients(id INTEGER, name TEXT);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
      "FROM n WHERE i < 6)"
      " INSERT INTO clients SELECT i, printf('%.400c', 'x') FROM n;");
  int fourth_leaf = 0;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* leaves = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT pageno FROM dbstat WHERE name = "
                                 "'clients' AND pagetype = 'leaf' ORDER BY "
                                 "path",
                                 -1, &leaves, nullptr),
              SQLITE_OK);
    // dbstat ordered by path lists the leaves in row order; the loop stops on the fourth, keeping
    // its page number.
    for (int i = 0; i < 4 && sqlite3_step(leaves) == SQLITE_ROW; ++i) {
      fourth_leaf = sqlite3_column_int(leaves, 0);
    }
    sqlite3_finalize(leaves);
    sqlite3_close(db);
  }
  // Keeps the damage away from the first pages, so the open and the first three rows are
  // unaffected.
  ASSERT_GT(fourth_leaf, 2);
  SpoilPage(path, fourth_leaf, 512);

  const ReadOutcome read = ReadAll(path);
  ASSERT_TRUE(read.list.is_set());
  // Rows before the spoiled leaf are kept, and the one it held is never added.
  ASSERT_EQ(read.list.records().size(), 3u);
  EXPECT_EQ(read.list.records()[2].Id, 3);
  EXPECT_EQ(read.errors.text(), "database disk image is malformed");
  EXPECT_EQ(testing::MaskVolatileFields(read.out),
            ErrorEntry("database disk image is malformed", 3));
}

TEST(ClientReadTest, LockHeldPastTheBusyTimeoutGivesASetEmptyList) {
  TempDir dir;
  const std::string path = dir.File("db");
  CreateDatabase(path,
                 "CREATE TABLE clients(id INTEGER);"
                 "INSERT INTO clients VALUES (1);");
  ClientDatabase database = Open(path);
  // Another connection takes the exclusive lock after the open.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
  // The exclusive lock blocks every read by the tool's connection until it is released.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
            SQLITE_OK);
  StdoutCapture capture;
  RecordCopies list;
  const auto start = std::chrono::steady_clock::now();
  const CollectedError errors = FindAllClients(database, list, kReadCall);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The lock is released before the tool's connection is closed.
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  CloseDatabase(database);
  // The list is set even though no row arrived, unlike the missing-table case.
  ASSERT_TRUE(list.is_set());
  EXPECT_TRUE(list.records().empty());
  EXPECT_EQ(errors.text(), "database is locked");
  // The read gives up only after waiting at least 4900 ms for the lock.
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  EXPECT_EQ(testing::MaskVolatileFields(capture.Text()),
            ErrorEntry("database is locked", 0));
}

}  // namespace
}  // namespace quillotrax
