// Column values: one value of one column of a delivered result row, read by
// its SQLite storage class and its column's declared type.
//
// A column declared "date", "datetime" or "timestamp" (compared after Unicode
// simple lower-casing, as a whole text) gives integers and texts as points in
// time; a column declared "boolean" gives integers as truth values; every
// other value is given as SQLite stores it. Texts and bytes are views of
// SQLite's own buffers for the row, with no copy: they stay valid only until
// the statement is stepped again, reset or released. A text that SQLite
// cannot hand out for lack of memory gives no value at all, never an empty
// or partial one.
#ifndef QUILLOTRAX_SRC_COLUMN_VALUE_H_
#define QUILLOTRAX_SRC_COLUMN_VALUE_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "point_in_time.h"

struct sqlite3_stmt;

namespace quillotrax {

struct NullValue {
  bool operator==(const NullValue&) const = default;
};
struct TextValue {
  std::string_view bytes;  // any bytes, zero bytes included; no encoding check
  bool operator==(const TextValue&) const = default;
};
struct BytesValue {
  std::string_view bytes;  // possibly empty; empty bytes are not null
  bool operator==(const BytesValue&) const = default;
};

// Exactly one of the seven kinds, in this order: null, integer,
// floating-point, text, bytes, point in time, truth value.
using ColumnValue = std::variant<NullValue, int64_t, double, TextValue,
                                 BytesValue, PointInTime, bool>;

// How a column's declared type makes its values read.
enum class ColumnReading { kPlain, kDate, kBoolean };

// The reading of a column whose declared type is `declared_type` (empty where
// SQLite reports none). The type is lower-cased by Unicode's simple mapping
// and compared whole: "DATE", "DateTime" and "TIMESTAMP" are dates, "BOOLEAN"
// is boolean; "datetime(3)", " date", "bool" and every other text are plain.
ColumnReading ReadingForDeclaredType(std::string_view declared_type);

// The readings of every column of a statement's result, in column order,
// from sqlite3_column_decltype asked once per column. Call it once per
// result, after its first row has been delivered.
std::vector<ColumnReading> ReadDeclaredTypes(sqlite3_stmt* statement);

// The value of column `column` of the row that `statement` has just
// delivered, read as `reading` says. Must be called before the statement is
// stepped again, reset or released, and at most once per column and row. A
// text or blob value views SQLite's buffer, which stays valid until the
// statement moves on; the caller copies what it keeps longer.
//
// Gives nothing when SQLite cannot hand out a text for lack of memory (it
// gives a null pointer for it, as when it converts the text of a UTF-16
// database): the value is then unknown, and sqlite3_errcode on the
// statement's connection says SQLITE_NOMEM. Every other value is read.
std::optional<ColumnValue> ReadColumnValue(sqlite3_stmt* statement, int column,
                                           ColumnReading reading);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_COLUMN_VALUE_H_
