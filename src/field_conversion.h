// Field conversion: the values of one result row stored into a fresh
// ClientsInfo record, each converted into the kind of the field its column
// feeds, with the exact error text of the first value that cannot be. The
// texts that fields receive are views: of the value's own bytes for texts
// and bytes, of a fixed text for truth values, and of a text generated into
// the column's own room for numbers and points in time.
#ifndef QUILLOTRAX_SRC_FIELD_CONVERSION_H_
#define QUILLOTRAX_SRC_FIELD_CONVERSION_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "client_record.h"
#include "column_value.h"
#include "decimal.h"
#include "error.h"
#include "number_text.h"
#include "time_text.h"

namespace quillotrax {

// The type name that error texts print for a value's kind: "<nil>", "int64",
// "float64", "string", "[]uint8", "time.Time" or "bool".
std::string_view TypeName(const ColumnValue& value);

// Room for the text that ValueToText makes of one value: an integer in
// decimal, a FloatText or a TimestampText.
using GeneratedText = std::array<char, kLongestTimestampText>;
static_assert(kLongestDecimal <= kLongestTimestampText);
static_assert(kLongestFloatText <= kLongestTimestampText);

// The text a text field receives for a value that is not null: integers in
// decimal, FloatText, texts and bytes unchanged, TimestampText, "true" or
// "false". Never fails. Texts and bytes give the view they hold, with no
// copy; integers, floating-point numbers and points in time give their text
// made into `room`; truth values give a fixed text that always lives.
std::string_view ValueToText(const ColumnValue& value, GeneratedText& room);

// The integer an integer field receives for a value that is not null, or a
// failure that names the value's type, its text form quoted and the reason
// that the text does not read as an integer, for example
//   converting driver.Value type string ("12 GB") to a int64: invalid syntax
Result<int64_t> ValueToInteger(const ColumnValue& value);

// Fills `record` (fresh: all 0 and empty) from one row. `column_names`,
// `column_map` (the field of each column, nullptr for none) and `values` are
// in result order and of equal size. Stops converting at the first value that
// fails, stores what the columns before it gave (0 into the failing integer
// field) and adds one error text to `errors`, which names the column's index
// (counted from 0, dropped columns included) and its quoted name before the
// failure, for example
//   sql: Scan error on column index 5, name "bytes_used_files": converting
//   driver.Value type string ("12 GB") to a int64: invalid syntax
// A result of exactly one column with no field fails every row with a
// failure that names the value's type, for example
//   unsupported Scan, storing driver.Value type <nil> into type
//   *main.ClientsInfo
// `rooms` holds one GeneratedText per column, where the texts that the
// column's value gives a text field are made; the record's texts view `rooms`
// or the bytes that `values` view.
void ScanRow(std::span<const std::string> column_names,
             std::span<const FieldSpec* const> column_map,
             std::span<const ColumnValue> values, ClientsInfo& record,
             std::span<GeneratedText> rooms, CollectedError& errors);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_FIELD_CONVERSION_H_
