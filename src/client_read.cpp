#include "client_read.h"

#include <sqlite3.h>

#include <optional>
#include <vector>

#include "column_value.h"
#include "field_conversion.h"

namespace quillotrax {
namespace {

// Steps through the compiled `statement`, handing each row's record to
// `list` and counting rows. Returns the error that ended the loop, if any.
std::optional<Error> ReadRows(sqlite3* connection, sqlite3_stmt* statement,
                              ClientSink& list, int64_t& rows,
                              CollectedError& errors) {
  const int column_count = sqlite3_column_count(statement);
  std::vector<std::string> names(column_count);
  std::vector<const FieldSpec*> fields(column_count);
  for (int i = 0; i < column_count; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    if (name != nullptr) names[i] = name;
    fields[i] = FieldForColumn(names[i]);
  }
  std::vector<ColumnReading> readings;  // asked for once, at the first row
  std::vector<ColumnValue> values(column_count);
  std::vector<GeneratedText> rooms(column_count);
  for (;;) {
    const int result = sqlite3_step(statement);
    if (result == SQLITE_DONE) return std::nullopt;
    if (result != SQLITE_ROW) {
      sqlite3_reset(statement);
      return ReadDatabaseError(connection);
    }
    if (readings.empty()) readings = ReadDeclaredTypes(statement);
    for (int i = 0; i < column_count; ++i) {
      values[i] = ReadColumnValue(statement, i, readings[i]);
    }
    ++rows;
    // The record views the row's values, which live until the next step.
    ClientsInfo record;
    ScanRow(names, fields, values, record, rooms, errors);
    list.Add(record);
  }
}

}  // namespace

void AppendQuotedIdentifier(std::string_view name, std::string& out) {
  out += '`';
  for (const char c : name) {
    if (c == '.') {
      out += "`.`";
    } else {
      if (c == '`') out += '`';
      out += c;
    }
  }
  out += '`';
}

std::string SelectAllStatement() {
  std::string statement = "SELECT * FROM ";
  AppendQuotedIdentifier(ClientsInfo::TableName(), statement);
  return statement;
}

CollectedError FindAllClients(const ClientDatabase& database, ClientSink& list,
                              SourcePosition where) {
  CollectedError errors;
  const MonotonicClock::time_point start = MonotonicClock::now();
  const std::string statement_text = SelectAllStatement();
  int64_t rows = 0;
  sqlite3* connection = database.connection();
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection, statement_text.c_str(), -1, &statement,
                         nullptr) != SQLITE_OK) {
    errors.Add(ReadDatabaseError(connection).text());
  } else {
    list.Start();
    std::optional<Error> step_error =
        ReadRows(connection, statement, list, rows, errors);
    sqlite3_finalize(statement);
    if (step_error) errors.Add(step_error->text());
  }
  LogStatement(where, start, statement_text, rows, errors);
  return errors;
}

}  // namespace quillotrax
