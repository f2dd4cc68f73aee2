#include "src/column_value.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fixture_db.h"
#include "tests/point_in_time_printer.h"

namespace quillotrax {

void PrintTo(const NullValue&, std::ostream* os) { *os << "null"; }
void PrintTo(const TextValue& v, std::ostream* os) {
  *os << "text " << ::testing::PrintToString(v.bytes);
}
void PrintTo(const BytesValue& v, std::ostream* os) {
  *os << "bytes " << ::testing::PrintToString(v.bytes);
}

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using ::quillotrax::testing::CreateDatabase;
using ::quillotrax::testing::TempDir;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kJan2At030405 = 1'704'164'645;  // 2024-01-02T03:04:05 UTC

TEST(ReadingForDeclaredTypeTest, LowerCasedWholeTextsOnly) {
  const struct {
    std::string_view declared_type;
    ColumnReading want;
  } cases[] = {
      {"date", ColumnReading::kDate},
      {"DATE", ColumnReading::kDate},
      {"Date", ColumnReading::kDate},
      {"dAtE", ColumnReading::kDate},
      {"datetime", ColumnReading::kDate},
      {"DateTime", ColumnReading::kDate},
      {"timestamp", ColumnReading::kDate},
      {"TIMESTAMP", ColumnReading::kDate},
      // U+0130, capital I with dot above, lowers to a plain "i".
      {"DATET\xC4\xB0ME", ColumnReading::kDate},
      {"t\xC4\xB0mestamp", ColumnReading::kDate},
      {"boolean", ColumnReading::kBoolean},
      {"BOOLEAN", ColumnReading::kBoolean},
      {"Boolean", ColumnReading::kBoolean},
      {"", ColumnReading::kPlain},
      {"integer", ColumnReading::kPlain},
      {"bool", ColumnReading::kPlain},
      {"datetime(3)", ColumnReading::kPlain},
      {"date time", ColumnReading::kPlain},
      {"TIMESTAMP WITH TIME ZONE", ColumnReading::kPlain},
      {" date", ColumnReading::kPlain},
      {"date ", ColumnReading::kPlain},
      {"date\0"sv, ColumnReading::kPlain},
      {"dat", ColumnReading::kPlain},
      {"dates", ColumnReading::kPlain},
      {"timestamps", ColumnReading::kPlain},
      {"booleanboolean", ColumnReading::kPlain},
      {"\xC4\xB0", ColumnReading::kPlain},
      // U+0131, the dotless i, and broken halves of U+0130.
      {"DATET\xC4\xB1ME", ColumnReading::kPlain},
      {"DATET\xC4ME", ColumnReading::kPlain},
      {"DATET\xB0ME", ColumnReading::kPlain},
      {"DATET\xC4\xB0\xB0ME", ColumnReading::kPlain},
      {"DATET\xC4", ColumnReading::kPlain},
      // Fullwidth capitals lower to fullwidth letters, not to ASCII.
      {"\xEF\xBC\xA4\xEF\xBC\xA1\xEF\xBC\xB4\xEF\xBC\xA5",
       ColumnReading::kPlain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.declared_type)));
    EXPECT_EQ(ReadingForDeclaredType(c.declared_type), c.want);
  }
}

// One column of one row: its declared type and the SQL expression stored.
struct ColumnCase {
  std::string_view declared_type;
  std::string_view stored;
  ColumnValue want;
};

// A database with one table per case, "c<index>", of one column "v" holding
// the case's value as written: each table is made without a declared type,
// so that no column affinity converts what is stored, and its declared type
// is then written into the schema.
std::string CaseTablesSql(const std::vector<ColumnCase>& cases) {
  std::string sql;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string table = "c" + std::to_string(i);
    sql += "CREATE TABLE " + table + "(v);";
    sql += "INSERT INTO " + table + " VALUES(" + std::string(cases[i].stored) +
           ");";
  }
  sql += "PRAGMA writable_schema = ON;";
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string table = "c" + std::to_string(i);
    sql += "UPDATE sqlite_schema SET sql = 'CREATE TABLE " + table + "(v " +
           std::string(cases[i].declared_type) + ")' WHERE name = '" + table +
           "';";
  }
  sql += "PRAGMA writable_schema = OFF;";
  return sql;
}

// Steps `select` once and reads its first column as the read does. A text
// or blob value must view SQLite's own buffer; its bytes are copied into
// `kept` before the statement is released, and the value returned views
// that copy.
ColumnValue ReadFirstValue(sqlite3* db, const std::string& select,
                           std::deque<std::string>& kept) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, select.c_str(), -1, &statement, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW) << sqlite3_errmsg(db);
  const std::vector<ColumnReading> readings = ReadDeclaredTypes(statement);
  EXPECT_EQ(readings.size(), 1u);
  std::optional<ColumnValue> read =
      ReadColumnValue(statement, 0, readings.at(0));
  EXPECT_TRUE(read.has_value()) << sqlite3_errmsg(db);
  ColumnValue value = read.value_or(NullValue{});
  if (auto* text = std::get_if<TextValue>(&value)) {
    if (!text->bytes.empty()) {
      EXPECT_EQ(static_cast<const void*>(text->bytes.data()),
                sqlite3_column_text(statement, 0));
    }
    text->bytes = kept.emplace_back(text->bytes);
  } else if (auto* bytes = std::get_if<BytesValue>(&value)) {
    if (!bytes->bytes.empty()) {
      EXPECT_EQ(static_cast<const void*>(bytes->bytes.data()),
                sqlite3_column_blob(statement, 0));
    }
    bytes->bytes = kept.emplace_back(bytes->bytes);
  }
  sqlite3_finalize(statement);
  return value;
}

// Opens the database at `path` read-only; the test closes it.
sqlite3* OpenReadOnly(const std::string& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  return db;
}

TEST(ReadColumnValueTest, StorageClassAndDeclaredType) {
  const std::string zeros(70000, '\0');
  const std::vector<ColumnCase> cases = {
      // Plain columns give what SQLite stores.
      {"INTEGER", "42", int64_t{42}},
      {"", "42", int64_t{42}},
      {"INTEGER", "-9223372036854775807 - 1", kMin},
      {"REAL", "1.5", 1.5},
      {"TEXT", "'abc'", TextValue{"abc"}},
      {"TEXT", "''", TextValue{""}},
      {"", "CAST(X'61006200' AS TEXT)", TextValue{"a\0b\0"sv}},
      {"", "CAST(zeroblob(70000) AS TEXT)", TextValue{zeros}},
      {"TEXT", "CAST(X'FFC328' AS TEXT)", TextValue{"\xFF\xC3("}},
      {"BLOB", "X'00FF00'", BytesValue{"\0\xFF\0"sv}},
      {"BLOB", "X''", BytesValue{}},
      {"", "zeroblob(0)", BytesValue{}},
      {"", "NULL", NullValue{}},
      {"TEXT", "NULL", NullValue{}},
      // Date-typed integers: seconds within 10^12, milliseconds beyond.
      {"DATETIME", "1700000000", PointInTime{1'700'000'000, 0, 0}},
      {"datetime", "1700000000000", PointInTime{1'700'000'000, 0, 0}},
      {"DateTime", "0", PointInTime{0, 0, 0}},
      {"date", "1000000000000", PointInTime{1'000'000'000'000, 0, 0}},
      {"DATE", "1000000000001", PointInTime{1'000'000'000, 1'000'000, 0}},
      {"TIMESTAMP", "-1000000000001",
       PointInTime{-1'000'000'001, 999'000'000, 0}},
      {"timestamp", "9223372036854775807",
       PointInTime{9'223'372'036'854'775, 807'000'000, 0}},
      {"TimeStamp", "-9223372036854775807 - 1",
       PointInTime{-9'223'372'036'854'776, 192'000'000, 0}},
      // Date-typed texts.
      {"DATE", "'2024-02-29'", PointInTime{1'709'164'800, 0, 0}},
      {"date", "'2023-02-29'", kZeroPointInTime},
      {"TIMESTAMP", "'2024-01-02T03:04:05Z'", PointInTime{kJan2At030405, 0, 0}},
      {"datetime", "'2024-01-02 03:04:05.123456789999+02:00'",
       PointInTime{kJan2At030405 - 7200, 123'456'789, 7200}},
      {"DATE", "'1700000000'", kZeroPointInTime},
      {"DATE", "''", kZeroPointInTime},
      {"DATE", "CAST(X'323032342D30312D303200' AS TEXT)", kZeroPointInTime},
      // Other storage classes in date-typed columns stay as they are.
      {"DATETIME", "1.5", 1.5},
      {"DATE", "-1700000000.25", -1'700'000'000.25},
      {"TIMESTAMP", "X'0102'", BytesValue{"\x01\x02"}},
      {"DATE", "X''", BytesValue{}},
      {"DATE", "NULL", NullValue{}},
      // Truth values: integers above zero are true.
      {"BOOLEAN", "1", true},
      {"boolean", "2", true},
      {"Boolean", "9223372036854775807", true},
      {"BOOLEAN", "0", false},
      {"BOOLEAN", "-1", false},
      {"BOOLEAN", "-9223372036854775807 - 1", false},
      {"BOOLEAN", "'1'", TextValue{"1"}},
      {"BOOLEAN", "'true'", TextValue{"true"}},
      {"BOOLEAN", "1.0", 1.0},
      {"BOOLEAN", "X'01'", BytesValue{"\x01"}},
      {"BOOLEAN", "X''", BytesValue{}},
      {"boolean", "NULL", NullValue{}},
      // Declared types that only resemble the special ones are plain.
      {"datetime(3)", "1700000000", int64_t{1'700'000'000}},
      {"datetime(3)", "'2024-01-02'", TextValue{"2024-01-02"}},
      {"TIMESTAMP WITH TIME ZONE", "'2024-01-02T03:04:05Z'",
       TextValue{"2024-01-02T03:04:05Z"}},
      {"TIMESTAMP WITH TIME ZONE", "0", int64_t{0}},
      {"bool", "1", int64_t{1}},
      {"DATET\xC4\xB0ME", "1700000000", PointInTime{1'700'000'000, 0, 0}},
      {"DATET\xC4\xB0ME", "'2024-01-02'", PointInTime{1'704'153'600, 0, 0}},
      {"DATET\xC4\xB1ME", "1700000000", int64_t{1'700'000'000}},
  };
  TempDir dir;
  const std::string path = dir.File("cases.db");
  CreateDatabase(path, CaseTablesSql(cases));
  sqlite3* db = OpenReadOnly(path);
  std::deque<std::string> kept;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(std::string(cases[i].declared_type)) +
                 " holding " + std::string(cases[i].stored));
    EXPECT_EQ(ReadFirstValue(db, "SELECT v FROM c" + std::to_string(i), kept),
              cases[i].want);
  }
  sqlite3_close(db);
}

TEST(ReadDeclaredTypesTest, OneReadingPerColumnInOrder) {
  TempDir dir;
  const std::string path = dir.File("types.db");
  CreateDatabase(path,
                 "CREATE TABLE t(a DATE, b BOOLEAN, c TEXT, d, e TIMESTAMP);"
                 "INSERT INTO t VALUES(1, 1, 1, 1, 1);");
  sqlite3* db = OpenReadOnly(path);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT a, b, c, d, e, a + 0 FROM t", -1,
                               &statement, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  // The expression a + 0 has no declared type.
  const std::vector<ColumnReading> want = {
      ColumnReading::kDate,  ColumnReading::kBoolean, ColumnReading::kPlain,
      ColumnReading::kPlain, ColumnReading::kDate,    ColumnReading::kPlain};
  EXPECT_EQ(ReadDeclaredTypes(statement), want);
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

// A UTF-16 database hands its texts out converted to UTF-8, with the length
// of the converted text.
TEST(ReadColumnValueTest, TextsOfUtf16DatabaseAreUtf8) {
  TempDir dir;
  const std::string path = dir.File("utf16.db");
  CreateDatabase(path,
                 "PRAGMA encoding = 'UTF-16le';"
                 "CREATE TABLE t(a TEXT, b DATETIME);"
                 "INSERT INTO t VALUES('\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80',"
                 " '2024-01-02T03:04:05+01:00');");
  sqlite3* db = OpenReadOnly(path);
  std::deque<std::string> kept;
  EXPECT_EQ(ReadFirstValue(db, "SELECT a FROM t", kept),
            ColumnValue(TextValue{"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"}));
  EXPECT_EQ(ReadFirstValue(db, "SELECT b FROM t", kept),
            ColumnValue(PointInTime{kJan2At030405 - 3600, 0, 3600}));
  sqlite3_close(db);
}

}  // namespace
}  // namespace quillotrax
