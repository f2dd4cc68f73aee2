#include "column_value.h"

#include <sqlite3.h>

namespace quillotrax {

ColumnReading ReadingForDeclaredType(std::string_view) {
  return ColumnReading::kPlain;
}

std::vector<ColumnReading> ReadDeclaredTypes(sqlite3_stmt* statement) {
  return std::vector<ColumnReading>(sqlite3_column_count(statement),
                                    ColumnReading::kPlain);
}

ColumnValue ReadColumnValue(sqlite3_stmt* statement, int column,
                            ColumnReading) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return static_cast<int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_TEXT: {
      const int n = sqlite3_column_bytes(statement, column);
      const auto* p = sqlite3_column_text(statement, column);
      return TextValue{std::string(reinterpret_cast<const char*>(p), n)};
    }
    default:
      return NullValue{};
  }
}

}  // namespace quillotrax
