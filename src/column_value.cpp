#include "column_value.h"

#include <sqlite3.h>

#include <array>

#include "timestamp_forms.h"

namespace quillotrax {
namespace {

struct DeclaredTypeReading {
  std::string_view lowered_type;
  ColumnReading reading;
};

// The declared types, lower-cased, that change how a column is read.
constexpr std::array<DeclaredTypeReading, 4> kSpecialDeclaredTypes = {{
    {"date", ColumnReading::kDate},
    {"datetime", ColumnReading::kDate},
    {"timestamp", ColumnReading::kDate},
    {"boolean", ColumnReading::kBoolean},
}};

constexpr size_t kLongestSpecialType = 9;  // "timestamp"

// Lower-cases `declared_type` into `lowered` as far as it matters for the
// special types: their letters can come only from ASCII letters and from
// U+0130 (capital I with dot above, UTF-8 C4 B0), whose simple lower-case
// mapping is "i". Any other character, and any text too long, means the
// type cannot be special; then this gives false.
bool LowerPossibleSpecialType(std::string_view declared_type,
                              std::array<char, kLongestSpecialType>& lowered,
                              size_t& length) {
  length = 0;
  for (size_t i = 0; i < declared_type.size(); ++i) {
    if (length == lowered.size()) return false;
    char c = declared_type[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    } else if (c == '\xC4' && i + 1 < declared_type.size() &&
               declared_type[i + 1] == '\xB0') {
      c = 'i';
      ++i;
    } else if (c < 'a' || c > 'z') {
      return false;
    }
    lowered[length++] = c;
  }
  return true;
}

// The `size` bytes at `data` (which SQLite may give as null for none).
std::string_view SqliteBytes(const void* data, int size) {
  if (data == nullptr || size <= 0) return {};
  return std::string_view(static_cast<const char*>(data),
                          static_cast<size_t>(size));
}

ColumnValue ReadInteger(sqlite3_stmt* statement, int column,
                        ColumnReading reading) {
  const int64_t v = sqlite3_column_int64(statement, column);
  switch (reading) {
    case ColumnReading::kDate:
      return PointInTimeFromInteger(v);
    case ColumnReading::kBoolean:
      return v > 0;
    case ColumnReading::kPlain:
      break;
  }
  return v;
}

// The length first, then the pointer: asking for the length converts the
// text to UTF-8 where the database holds UTF-16, and the pointer then names
// that converted text. SQLite gives a null pointer only when it could not
// allocate that text (an empty text is a valid pointer too); the value is
// then unknown, and is not given.
std::optional<ColumnValue> ReadText(sqlite3_stmt* statement, int column,
                                    ColumnReading reading) {
  const int size = sqlite3_column_bytes(statement, column);
  const unsigned char* data = sqlite3_column_text(statement, column);
  if (data == nullptr) return std::nullopt;
  const std::string_view text = SqliteBytes(data, size);
  if (reading == ColumnReading::kDate) return PointInTimeFromText(text);
  return TextValue{text};
}

// SQLite gives a null pointer for a blob of length 0; its length is then
// not asked for, and the value is empty bytes.
ColumnValue ReadBlob(sqlite3_stmt* statement, int column) {
  const void* data = sqlite3_column_blob(statement, column);
  if (data == nullptr) return BytesValue{};
  return BytesValue{SqliteBytes(data, sqlite3_column_bytes(statement, column))};
}

}  // namespace

ColumnReading ReadingForDeclaredType(std::string_view declared_type) {
  std::array<char, kLongestSpecialType> lowered;
  size_t length = 0;
  if (!LowerPossibleSpecialType(declared_type, lowered, length)) {
    return ColumnReading::kPlain;
  }
  const std::string_view lowered_type(lowered.data(), length);
  for (const DeclaredTypeReading& special : kSpecialDeclaredTypes) {
    if (lowered_type == special.lowered_type) return special.reading;
  }
  return ColumnReading::kPlain;
}

std::vector<ColumnReading> ReadDeclaredTypes(sqlite3_stmt* statement) {
  const int column_count = sqlite3_column_count(statement);
  std::vector<ColumnReading> readings;
  readings.reserve(static_cast<size_t>(column_count));
  for (int i = 0; i < column_count; ++i) {
    const char* declared_type = sqlite3_column_decltype(statement, i);
    readings.push_back(ReadingForDeclaredType(
        declared_type != nullptr ? std::string_view(declared_type)
                                 : std::string_view()));
  }
  return readings;
}

std::optional<ColumnValue> ReadColumnValue(sqlite3_stmt* statement, int column,
                                           ColumnReading reading) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return ReadInteger(statement, column, reading);
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, column);
    case SQLITE_TEXT:
      return ReadText(statement, column, reading);
    case SQLITE_BLOB:
      return ReadBlob(statement, column);
    default:
      return NullValue{};
  }
}

}  // namespace quillotrax
