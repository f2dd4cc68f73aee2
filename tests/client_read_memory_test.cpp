// The read when SQLite runs out of memory handing out a value: SQLite's
// allocator is replaced for this process by one that refuses every request
// from a given size on, so that a UTF-16 text's conversion to UTF-8 fails
// while the step that delivered its row still succeeds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "src/client_read.h"
#include "src/column_value.h"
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

// SQLite's own allocator, and the size from which requests are refused
// (0: none is).
sqlite3_mem_methods system_allocator;
int refuse_from_bytes = 0;

bool Refused(int bytes) {
  return refuse_from_bytes != 0 && bytes >= refuse_from_bytes;
}
void* Malloc(int bytes) {
  return Refused(bytes) ? nullptr : system_allocator.xMalloc(bytes);
}
void* Realloc(void* old, int bytes) {
  return Refused(bytes) ? nullptr : system_allocator.xRealloc(old, bytes);
}

// Installs the refusing allocator; SQLite takes a new one only while it is
// shut down.
void InstallRefusingAllocator() {
  static const bool installed = [] {
    sqlite3_shutdown();
    sqlite3_config(SQLITE_CONFIG_GETMALLOC, &system_allocator);
    sqlite3_mem_methods refusing = system_allocator;
    refusing.xMalloc = Malloc;
    refusing.xRealloc = Realloc;
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &refusing) == SQLITE_OK &&
           sqlite3_initialize() == SQLITE_OK;
  }();
  ASSERT_TRUE(installed);
}

// Refuses SQLite's requests of `bytes` and more while it lives.
class RefuseAllocations {
 public:
  explicit RefuseAllocations(int bytes) { refuse_from_bytes = bytes; }
  ~RefuseAllocations() { refuse_from_bytes = 0; }
};

// A text of kLongText ASCII letters takes twice as many bytes in a UTF-16
// database. Stepping to its row allocates about that much; converting it to
// UTF-8 asks for more. Refusing from three times kLongText on lets the step
// through and fails the conversion.
constexpr int kLongText = 100'000;
constexpr int kRefuseFrom = 3 * kLongText;

std::string Utf16Table(std::string_view columns, std::string_view rows) {
  return "PRAGMA encoding = 'UTF-16le'; CREATE TABLE clients(" +
         std::string(columns) + "); INSERT INTO clients VALUES " +
         std::string(rows) + ";";
}

const std::string kLongTextSql =
    "printf('%." + std::to_string(kLongText) + "c', 'x')";

// A text that SQLite cannot hand out gives no value at all, in a plain and
// in a date-typed column alike, and SQLite says why.
TEST(ReadColumnValueMemoryTest, TextThatCannotBeConvertedGivesNoValue) {
  InstallRefusingAllocator();
  TempDir dir;
  CreateDatabase(dir.File("db"),
                 Utf16Table("name TEXT, lastseen DATE",
                            "(" + kLongTextSql + ", " + kLongTextSql + ")"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dir.File("db").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr),
            SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT * FROM clients", -1, &statement, nullptr),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  const std::vector<ColumnReading> readings = ReadDeclaredTypes(statement);
  ASSERT_EQ(readings.size(), 2u);
  for (int column = 0; column < 2; ++column) {
    SCOPED_TRACE(column);
    RefuseAllocations refuse(kRefuseFrom);
    EXPECT_FALSE(ReadColumnValue(statement, column, readings[column]));
    EXPECT_EQ(sqlite3_errcode(db), SQLITE_NOMEM);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

// The row whose text cannot be handed out ends the read: the rows before it
// stand, it is neither counted nor added, and "out of memory" is reported.
// No record ever holds an empty text in its place.
TEST(FindAllClientsMemoryTest, RowThatCannotBeReadEndsTheReadAndIsNotAdded) {
  InstallRefusingAllocator();
  TempDir dir;
  CreateDatabase(
      dir.File("db"),
      Utf16Table("id INTEGER, name TEXT",
                 "(1, 'alpha'), (2, " + kLongTextSql + "), (3, 'gamma')"));
  Result<ClientDatabase> opened = OpenClientDatabase(dir.File("db"));
  ASSERT_TRUE(opened.ok()) << opened.error().text();
  RecordCopies list;
  StdoutCapture capture;
  CollectedError errors;
  {
    RefuseAllocations refuse(kRefuseFrom);
    errors = FindAllClients(opened.value(), list,
                            SourcePosition{"quillotrax/main.cpp", 40});
  }
  const std::string out = capture.Text();
  CloseDatabase(opened.value());
  ASSERT_TRUE(list.is_set());
  ASSERT_EQ(list.records().size(), 1u);
  EXPECT_EQ(list.records()[0].Id, 1);
  EXPECT_EQ(list.records()[0].Name, "alpha");
  EXPECT_EQ(errors.text(), "out of memory");
  EXPECT_EQ(testing::MaskVolatileFields(out),
            testing::MaskedStatementErrorEntry("quillotrax/main.cpp:40",
                                               "out of memory", 1));
}

}  // namespace
}  // namespace quillotrax
