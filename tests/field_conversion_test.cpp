/*
 * Tests how column values of seven kinds (null, integer, float, text, bytes, point in time and
 * truth value) become the integer and text fields of a client record, and how one result row fills
 * a record. TypeName gives the type name that error texts print, ValueToText returns a view of
 * either the value's own bytes or text written into a caller's GeneratedText room, and
 * ValueToInteger returns a Result holding the number or the error. The ScanRowTest fixture matches
 * column names to fields once with FieldForColumn, then passes each row to ScanRow with one room
 * per column and a CollectedError that keeps gathering across rows until reset.
 */
#include "src/field_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "src/client_record.h"
#include "src/column_value.h"
#include "src/error.h"
#include "src/point_in_time.h"

namespace quillotrax {

// Shows a record field by field when a comparison fails.
void PrintTo(const ClientsInfo& record, std::ostream* out) {
  // Each FieldSpec carries a pointer to member, used through `.*`; the kind says whether `integer`
  // or `text` is the one to follow.
  for (const FieldSpec& field : kClientFields) {
    *out << "\n  " << field.column_name << ": ";
    // Text fields go through PrintToString so that quotes and unprintable bytes show escaped in
    // the failure message.
    if (field.kind == FieldKind::kInteger) {
      *out << record.*field.integer;
    } else {
      *out << ::testing::PrintToString(record.*field.text);
    }
  }
}

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// These give the float cases whose text forms are expected as "+Inf", "-Inf" and "NaN".
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 2024-05-01T10:00:00Z.
constexpr PointInTime kMayFirstUtc{1'714'557'600, 0, 0};
// 2024-05-01T12:00:00.25+02:00.
constexpr PointInTime kMayFirstPlusTwo{1'714'557'600, 250'000'000, 7200};
// The same instant at +99:99, shown as 2024-05-05T14:39:00+100:39.
constexpr PointInTime kMayFirstPlus9999{1'714'557'600, 0, 99 * 3600 + 99 * 60};

// Values that view `bytes`, which the caller keeps alive.
ColumnValue Text(std::string_view bytes) { return TextValue{bytes}; }
ColumnValue Bytes(std::string_view bytes) { return BytesValue{bytes}; }

// One value of each kind, with the type name that error texts print.
TEST(TypeNameTest, NamesEveryKind) {
  const struct {
    ColumnValue value;
    std::string_view want;
  } cases[] = {
      {NullValue{}, "<nil>"},  {int64_t{1}, "int64"},
      {1.5, "float64"},        {Text("x"), "string"},
      {Bytes("x"), "[]uint8"}, {kMayFirstUtc, "time.Time"},
      {true, "bool"},
  };
  // Every case runs in one test, so SCOPED_TRACE names the expected type on any failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(TypeName(c.value), c.want);
  }
}

// The `generated` flag checks where the view points: at the room when text had to be formatted
// (numbers, points in time), elsewhere when the value already holds bytes. Truth values are
// expected outside the room as well. Floats print plainly up to 999999 but as "1e+06" at a
// million, and the zero point in time prints with year 0001.
TEST(ValueToTextTest, EveryKindIntoATextField) {
  const struct {
    const char* label;
    ColumnValue value;
    std::string want;
    bool generated;  // the text is made into the room, not viewed
  } cases[] = {
      {"integer", int64_t{42}, "42", true},
      {"zero", int64_t{0}, "0", true},
      {"negative", int64_t{-7}, "-7", true},
      {"largest", std::numeric_limits<int64_t>::max(), "9223372036854775807",
       true},
      {"smallest", std::numeric_limits<int64_t>::min(), "-9223372036854775808",
       true},
      {"float", 2.5, "2.5", true},
      {"integral float", 999999.0, "999999", true},
      {"float a million", 1000000.0, "1e+06", true},
      {"negative zero", -0.0, "-0", true},
      {"infinity", kInf, "+Inf", true},
      {"minus infinity", -kInf, "-Inf", true},
      {"not a number", kNaN, "NaN", true},
      {"text", Text("12 GB"), "12 GB", false},
      {"empty text", Text(""), "", false},
      {"text with zero byte", Text("a\0b\xff"sv), "a\0b\xff"s, false},
      {"bytes", Bytes("42"), "42", false},
      {"bytes not UTF-8", Bytes("\xc3\x28\x00\xfe"sv), "\xc3\x28\x00\xfe"s,
       false},
      {"empty bytes", Bytes(""), "", false},
      {"point in time UTC", kMayFirstUtc, "2024-05-01T10:00:00Z", true},
      {"point in time with offset", kMayFirstPlusTwo,
       "2024-05-01T12:00:00.25+02:00", true},
      {"point in time at +99:99", kMayFirstPlus9999,
       "2024-05-05T14:39:00+100:39", true},
      {"zero point in time", kZeroPointInTime, "0001-01-01T00:00:00Z", true},
      {"true", true, "true", false},
      {"false", false, "false", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    GeneratedText room;
    // `text` is valid only while both `room` and the value's viewed bytes live, which both do
    // until the end of this iteration.
    const std::string_view text = ValueToText(c.value, room);
    EXPECT_EQ(text, c.want);
    // Comparing data pointers rather than contents is what tells a view into the room from a view
    // of the value.
    EXPECT_EQ(text.data() == room.data(), c.generated);
  }
}

// A 100-byte string, so equal data pointers show that the view is the string's own storage and not
// a copy of it.
TEST(ValueToTextTest, TextsAndBytesGiveTheirOwnBytesWithoutCopying) {
  const std::string long_text(100, 'x');
  // Both values view `long_text`, which lives past the loop, so the views stay valid while they
  // are checked.
  for (const ColumnValue& value : {Text(long_text), Bytes(long_text)}) {
    SCOPED_TRACE(TypeName(value));
    GeneratedText room;
    const std::string_view text = ValueToText(value, room);
    EXPECT_EQ(text, long_text);
    EXPECT_EQ(text.data(), long_text.data());
  }
}

// Accepted inputs: any int64; floats only when integral and below a million in magnitude, since
// the refusals below quote a float by its text form and a million is "1e+06"; text and bytes in
// plain decimal with an optional sign and leading zeros, up to the int64 range.
TEST(ValueToIntegerTest, ValuesThatAnIntegerFieldTakes) {
  const struct {
    const char* label;
    ColumnValue value;
    int64_t want;
  } cases[] = {
      {"integer", int64_t{42}, 42},
      {"largest integer", std::numeric_limits<int64_t>::max(),
       std::numeric_limits<int64_t>::max()},
      {"smallest integer", std::numeric_limits<int64_t>::min(),
       std::numeric_limits<int64_t>::min()},
      {"integral float", 42.0, 42},
      {"largest float below a million", 999999.0, 999999},
      {"negative integral float", -999999.0, -999999},
      {"negative zero", -0.0, 0},
      {"text", Text("42"), 42},
      {"text with plus", Text("+42"), 42},
      {"text with leading zeros", Text("0042"), 42},
      {"text minus zero", Text("-0"), 0},
      {"largest text", Text("9223372036854775807"),
       std::numeric_limits<int64_t>::max()},
      {"smallest text", Text("-9223372036854775808"),
       std::numeric_limits<int64_t>::min()},
      {"bytes", Bytes("42"), 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Result<int64_t> got = ValueToInteger(c.value);
    // ASSERT rather than EXPECT, so value() is never read from a failed Result.
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_EQ(got.value(), c.want);
  }
}

// Every error quotes the value's type name and its text form. A point in time is quoted here in a
// second form, with a space before the clock, the offset without a colon and then a zone name,
// "UTC" or the offset again. A run of digits too large reports out of range even when a letter
// follows it, and the last case shows quote, backslash and tab escaped and other bytes as \x
// escapes.
TEST(ValueToIntegerTest, ValuesThatAnIntegerFieldRefuses) {
  const struct {
    const char* label;
    ColumnValue value;
    std::string want;
  } cases[] = {
      {"float a million", 1000000.0,
       R"(converting driver.Value type float64 ("1e+06") to a int64: invalid syntax)"},
      {"fractional float", 2.5,
       R"(converting driver.Value type float64 ("2.5") to a int64: invalid syntax)"},
      {"infinity", kInf,
       R"(converting driver.Value type float64 ("+Inf") to a int64: invalid syntax)"},
      {"minus infinity", -kInf,
       R"(converting driver.Value type float64 ("-Inf") to a int64: invalid syntax)"},
      {"not a number", kNaN,
       R"(converting driver.Value type float64 ("NaN") to a int64: invalid syntax)"},
      {"text with decimal point", Text("42.0"),
       R"(converting driver.Value type string ("42.0") to a int64: invalid syntax)"},
      {"text with inner blank", Text("4 2"),
       R"(converting driver.Value type string ("4 2") to a int64: invalid syntax)"},
      {"text with underscore", Text("1_000"),
       R"(converting driver.Value type string ("1_000") to a int64: invalid syntax)"},
      {"text in hexadecimal", Text("0x2A"),
       R"(converting driver.Value type string ("0x2A") to a int64: invalid syntax)"},
      {"text with leading blank", Text(" 42"),
       R"(converting driver.Value type string (" 42") to a int64: invalid syntax)"},
      {"text with trailing blank", Text("42 "),
       R"(converting driver.Value type string ("42 ") to a int64: invalid syntax)"},
      {"empty text", Text(""),
       R"(converting driver.Value type string ("") to a int64: invalid syntax)"},
      {"one past the largest", Text("9223372036854775808"),
       R"(converting driver.Value type string ("9223372036854775808") to a int64: value out of range)"},
      {"one past the smallest", Text("-9223372036854775809"),
       R"(converting driver.Value type string ("-9223372036854775809") to a int64: value out of range)"},
      {"twenty nines then a letter", Text("99999999999999999999x"),
       R"(converting driver.Value type string ("99999999999999999999x") to a int64: value out of range)"},
      {"empty bytes", Bytes(""),
       R"(converting driver.Value type []uint8 ("") to a int64: invalid syntax)"},
      {"bytes not a number", Bytes("12 GB"),
       R"(converting driver.Value type []uint8 ("12 GB") to a int64: invalid syntax)"},
      {"point in time UTC", kMayFirstUtc,
       R"(converting driver.Value type time.Time ("2024-05-01 10:00:00 +0000 UTC") to a int64: invalid syntax)"},
      {"point in time with offset", kMayFirstPlusTwo,
       R"(converting driver.Value type time.Time ("2024-05-01 12:00:00.25 +0200 +0200") to a int64: invalid syntax)"},
      {"point in time at +99:99", kMayFirstPlus9999,
       R"(converting driver.Value type time.Time ("2024-05-05 14:39:00 +10039 +10039") to a int64: invalid syntax)"},
      {"true", true,
       R"(converting driver.Value type bool ("true") to a int64: invalid syntax)"},
      {"false", false,
       R"(converting driver.Value type bool ("false") to a int64: invalid syntax)"},
      {"quote, backslash, tab, zero byte and 0xFF", Text("a\"b\\c\td\0e\xff"sv),
       R"(converting driver.Value type string ("a\"b\\c\td\x00e\xff") to a int64: invalid syntax)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Result<int64_t> got = ValueToInteger(c.value);
    // If the call unexpectedly succeeds, the message shows the integer it produced.
    ASSERT_FALSE(got.ok()) << got.value();
    EXPECT_EQ(got.error().text(), c.want);
  }
}

// A result with the given column names, matched to fields as the read
// matches them, into which rows are scanned one after another.
class ScanRowTest : public ::testing::Test {
 protected:
  // `fields_` stays parallel to `names_`, one entry per column. From the cases below, a name
  // matches either a field's column name or its member name spelled exactly ("Id", "Capa",
  // "LastbackupImage"), while "ID", "note" and "extra" match nothing.
  void SetColumns(std::vector<std::string> names) {
    names_ = std::move(names);
    fields_.clear();
    for (const std::string& name : names_) {
      fields_.push_back(FieldForColumn(name));
    }
  }

  // Scans one row into a fresh record, adding to `errors_`. The record's
  // texts view `rooms_` or the bytes that `values` view.
  ClientsInfo Scan(const std::vector<ColumnValue>& values) {
    ClientsInfo record;
    // One room per column, so the texts generated for one row coexist. The rooms are reused by the
    // next Scan, so a record's generated texts are valid only until then.
    rooms_.resize(values.size());
    ScanRow(names_, fields_, values, record, rooms_, errors_);
    return record;
  }

  std::vector<std::string> names_;
  std::vector<const FieldSpec*> fields_;
  std::vector<GeneratedText> rooms_;
  // Gathers the errors of every Scan call; each case resets it before scanning.
  CollectedError errors_;
};

// Column names in kClientFields order, so they line up with FullRow() value by value.
std::vector<std::string> AllColumnNames() {
  std::vector<std::string> names;
  for (const FieldSpec& field : kClientFields) {
    names.emplace_back(field.column_name);
  }
  return names;
}

// A valid value for every column of the table, in field order.
std::vector<ColumnValue> FullRow() {
  // Twenty-two values, one per field, each integer equal to its index plus one. The seventh value
  // is text for an integer field, so the full row also exercises converting text to an integer.
  return {int64_t{1},    Text("alice"), Text("2024-05-01"), Text("today"),
          Text("image"), int64_t{5},    Text("6"),          int64_t{7},
          Text("vm"),    int64_t{9},    Text("linux"),      Text("6.1"),
          Text("2.5.0"), int64_t{14},   int64_t{15},        int64_t{16},
          Text("ok"),    int64_t{18},   int64_t{19},        Text("u-20"),
          int64_t{21},   int64_t{22}};
}

// The record that scanning FullRow() under AllColumnNames() must give.
ClientsInfo FullRecord() {
  ClientsInfo r;
  r.Id = 1;
  r.Name = "alice";
  r.Lastbackup = "2024-05-01";
  r.Lastseen = "today";
  r.LastbackupImage = "image";
  r.BytesUsedFiles = 5;
  r.BytesUsedImages = 6;
  r.DeletePending = 7;
  r.Virtualmain = "vm";
  r.LastFilebackupIssues = 9;
  r.OsSimple = "linux";
  r.OsVersionStr = "6.1";
  r.ClientVersionStr = "2.5.0";
  r.Groupid = 14;
  r.FileOk = 15;
  r.ImageOk = 16;
  r.AlertsState = "ok";
  r.AlertsNextCheck = 18;
  r.Created = 19;
  r.Uid = "u-20";
  r.Capa = 21;
  r.WithHashes = 22;
  return r;
}

// FullRow() with the value of `column` replaced.
std::vector<ColumnValue> FullRowWith(size_t column, ColumnValue value) {
  // `column` is a zero-based index into FullRow(); replacing it leaves the other columns valid, so
  // only the one failure shows.
  std::vector<ColumnValue> row = FullRow();
  row[column] = value;
  return row;
}

// One row each: the record it gives and the one error text it adds.
TEST_F(ScanRowTest, OneRow) {
  // What the cases pin down: a null leaves its field at zero or empty. The first failing column
  // stops the row, so earlier fields keep their values and later ones stay empty, and only that
  // column's error is added. An unmatched column is skipped yet counts in the index. When two
  // columns feed one field, the later non-null value wins, and a later failing integer leaves the
  // field at zero rather than at the earlier column's value.
  const struct {
    const char* label;
    std::vector<std::string> names;
    std::vector<ColumnValue> values;
    ClientsInfo want;
    std::string want_error;  // empty: none
  } cases[] = {
      {"every column of the table", AllColumnNames(), FullRow(), FullRecord(),
       ""},
      {"nulls leave every field at zero or empty",
       AllColumnNames(),
       std::vector<ColumnValue>(kClientFields.size()),
       {},
       ""},
      {"a text in the sixth column that is no integer",
       AllColumnNames(),
       FullRowWith(5, Text("12 GB")),
       {.Id = 1,
        .Name = "alice",
        .Lastbackup = "2024-05-01",
        .Lastseen = "today",
        .LastbackupImage = "image"},
       "sql: Scan error on column index 5, name \"bytes_used_files\": "
       "converting driver.Value type string (\"12 GB\") to a int64: "
       "invalid syntax"},
      {"a failure in the third column leaves every later field empty",
       {"name", "capa", "id", "uid", "groupid", "os_simple"},
       {Text("alice"), int64_t{3}, Text("abc"), Text("u"), int64_t{5},
        Text("linux")},
       {.Name = "alice", .Capa = 3},
       "sql: Scan error on column index 2, name \"id\": converting "
       "driver.Value type string (\"abc\") to a int64: invalid syntax"},
      {"two failures give one error, for the earlier column",
       {"name", "capa", "groupid"},
       {Text("n"), true, 2.5},
       {.Name = "n"},
       "sql: Scan error on column index 1, name \"capa\": converting "
       "driver.Value type bool (\"true\") to a int64: invalid syntax"},
      {"dropped columns never fail but count in the index",
       {"note", "ID", "Capa", "extra", "groupid"},
       {Text("abc"), true, Text("4"), kMayFirstUtc, Text("x")},
       {.Capa = 4},
       "sql: Scan error on column index 4, name \"groupid\": converting "
       "driver.Value type string (\"x\") to a int64: invalid syntax"},
      // Two columns feeding one field: the later value stands unless null.
      {"later text stands",
       {"lastbackup_image", "LastbackupImage"},
       {Text("a"), Text("b")},
       {.LastbackupImage = "b"},
       ""},
      {"later text null",
       {"lastbackup_image", "LastbackupImage"},
       {Text("a"), NullValue{}},
       {.LastbackupImage = "a"},
       ""},
      {"earlier text null",
       {"LastbackupImage", "lastbackup_image"},
       {NullValue{}, Text("b")},
       {.LastbackupImage = "b"},
       ""},
      {"later integer null",
       {"id", "Id"},
       {int64_t{5}, NullValue{}},
       {.Id = 5},
       ""},
      {"later integer fails",
       {"id", "Id"},
       {int64_t{5}, Text("x")},
       {},
       "sql: Scan error on column index 1, name \"Id\": converting "
       "driver.Value type string (\"x\") to a int64: invalid syntax"},
      {"earlier integer fails",
       {"id", "Id"},
       {Text("x"), int64_t{5}},
       {},
       "sql: Scan error on column index 0, name \"id\": converting "
       "driver.Value type string (\"x\") to a int64: invalid syntax"},
      // A single column with a field is an ordinary column.
      {"one column with a field", {"id"}, {int64_t{7}}, {.Id = 7}, ""},
      {"one column with a field, null", {"id"}, {NullValue{}}, {}, ""},
      {"the column name quoted in the error",
       {"n\"o\\t\te\x01\xff"},
       {Text("x")},
       {},
       R"(sql: Scan error on column index 0, name "n\"o\\t\te\x01\xff": )"
       "unsupported Scan, storing driver.Value type string into type "
       "*main.ClientsInfo"},
      // Each column's text is made in the column's own room, so the texts
      // made for one row stand side by side.
      {"texts made from numbers, times and truth values",
       {"name", "lastseen", "uid", "os_simple", "virtualmain"},
       {int64_t{-42}, kMayFirstPlusTwo, 1000000.0, true, int64_t{7}},
       {.Name = "-42",
        .Lastseen = "2024-05-01T12:00:00.25+02:00",
        .Virtualmain = "7",
        .OsSimple = "true",
        .Uid = "1e+06"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The fixture's CollectedError outlives cases, so without this reset each expected text would
    // carry earlier cases' errors.
    errors_ = CollectedError();
    SetColumns(c.names);
    // Compares with ClientsInfo's equality and, on a mismatch, prints both records through PrintTo
    // above.
    EXPECT_EQ(Scan(c.values), c.want);
    EXPECT_EQ(errors_.text(), c.want_error);
  }
}

// A result whose one column has no field refuses every row, a null value too (typed "<nil>"), and
// the two rows' errors are joined by "; ".
TEST_F(ScanRowTest, OneColumnWithoutFieldFailsEveryRow) {
  SetColumns({"note"});
  EXPECT_EQ(Scan({int64_t{7}}), ClientsInfo{});
  EXPECT_EQ(Scan({NullValue{}}), ClientsInfo{});
  EXPECT_EQ(errors_.text(),
            "sql: Scan error on column index 0, name \"note\": unsupported "
            "Scan, storing driver.Value type int64 into type "
            "*main.ClientsInfo; "
            "sql: Scan error on column index 0, name \"note\": unsupported "
            "Scan, storing driver.Value type <nil> into type "
            "*main.ClientsInfo");
}

TEST_F(ScanRowTest, RowAfterFailingRowIsConvertedInFull) {
  SetColumns(AllColumnNames());
  std::vector<ColumnValue> failing = FullRow();
  failing[0] = Text("bad");
  // A failure at column 0 leaves the whole record empty.
  EXPECT_EQ(Scan(std::move(failing)), ClientsInfo{});
  // The earlier failure leaves nothing behind in the rooms or the fields, so the next row converts
  // in full; only the failing row's error is gathered.
  EXPECT_EQ(Scan(FullRow()), FullRecord());
  EXPECT_EQ(errors_.text(),
            "sql: Scan error on column index 0, name \"id\": converting "
            "driver.Value type string (\"bad\") to a int64: invalid syntax");
}

// Text and bytes alike go into the record's text fields without a copy, so the fields' data
// pointers are the source strings' own; `name` and `uid` outlive `record`.
TEST_F(ScanRowTest, TextsGoIntoFieldsWithoutCopying) {
  SetColumns({"name", "uid"});
  const std::string name(100, 'n'), uid(100, 'u');
  const ClientsInfo record = Scan({Text(name), Bytes(uid)});
  EXPECT_EQ(record.Name.data(), name.data());
  EXPECT_EQ(record.Uid.data(), uid.data());
}

}  // namespace
}  // namespace quillotrax
