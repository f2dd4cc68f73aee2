#include "client_read.h"

#include <errno.h>
#include <sqlite3.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "column_value.h"
#include "field_conversion.h"

namespace quillotrax {
namespace {

// What stepping through the rows came to.
struct RowsRead {
  int64_t rows = 0;  // rows delivered and handed on
  // The time spent handing records to the sink, which is the encoder's and
  // not the read's.
  MonotonicClock::duration sink_time{};
};

// The result's columns: their names, and the field each one fills.
struct ColumnMap {
  explicit ColumnMap(sqlite3_stmt* statement)
      : names(static_cast<size_t>(sqlite3_column_count(statement))),
        fields(names.size()) {
    for (size_t i = 0; i < names.size(); ++i) {
      const char* name = sqlite3_column_name(statement, static_cast<int>(i));
      if (name != nullptr) names[i] = name;
      fields[i] = FieldForColumn(names[i]);
    }
  }

  std::vector<std::string> names;
  std::vector<const FieldSpec*> fields;
};

// Reads every value of the row that `statement` has just delivered into
// `values`. False as soon as one cannot be read (SQLite ran out of memory
// for it); the values after it are not read.
bool ReadRowValues(sqlite3_stmt* statement,
                   std::span<const ColumnReading> readings,
                   std::span<ColumnValue> values) {
  for (size_t i = 0; i < values.size(); ++i) {
    std::optional<ColumnValue> value =
        ReadColumnValue(statement, static_cast<int>(i), readings[i]);
    if (!value) return false;
    values[i] = *value;
  }
  return true;
}

// Steps through the compiled `statement` to its end, handing each delivered
// row's record to `list`, then releases the statement. Every error goes to
// `errors`: the conversion errors in row order, then the error that ended
// the loop early, either a failed step or a row whose values SQLite could
// not hand out for lack of memory. Such a row is neither counted nor handed
// on, so that no record holds a value the table does not hold.
RowsRead ReadRows(sqlite3* connection, sqlite3_stmt* statement,
                  ClientSink& list, CollectedError& errors) {
  const ColumnMap columns(statement);
  std::vector<ColumnReading> readings;  // asked for once, at the first row
  std::vector<ColumnValue> values(columns.names.size());
  std::vector<GeneratedText> rooms(columns.names.size());
  RowsRead read;
  std::optional<Error> stop;
  for (;;) {
    errno = 0;  // for ReadDatabaseError
    const int result = sqlite3_step(statement);
    if (result == SQLITE_DONE) break;
    if (result != SQLITE_ROW) {
      sqlite3_reset(statement);
      stop = ReadDatabaseError(connection);
      break;
    }
    if (readings.empty()) readings = ReadDeclaredTypes(statement);
    if (!ReadRowValues(statement, readings, values)) {
      stop = ReadDatabaseError(connection);
      break;
    }
    ++read.rows;
    // The record views the row's values, which live until the next step.
    ClientsInfo record;
    ScanRow(columns.names, columns.fields, values, record, rooms, errors);
    // The encoder's time is not the read's; the two clock reads cost about
    // 40 ns a row, 2 % of the benchmark's user time.
    const MonotonicClock::time_point handed = MonotonicClock::now();
    list.Add(record);
    read.sink_time += MonotonicClock::now() - handed;
  }
  sqlite3_finalize(statement);
  if (stop) errors.Add(stop->text());
  return read;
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
  sqlite3* connection = database.connection();
  sqlite3_stmt* statement = nullptr;
  RowsRead read;
  errno = 0;  // for ReadDatabaseError
  if (sqlite3_prepare_v2(connection, statement_text.c_str(), -1, &statement,
                         nullptr) != SQLITE_OK) {
    errors.Add(ReadDatabaseError(connection).text());
  } else {
    list.Start();
    read = ReadRows(connection, statement, list, errors);
  }
  LogStatement(where, start, read.sink_time, statement_text, read.rows, errors);
  return errors;
}

}  // namespace quillotrax
