// step_floor: the least work any export of table `clients` must do, for the
// benchmark to measure against.
//
//   step_floor FILE
//
// Opens FILE read-only, prepares SELECT * FROM `clients`, steps through every
// row and fetches every value by its storage class, and writes nothing but a
// checksum of what it fetched (which also keeps the compiler from dropping
// the fetches).
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench/select_all.h"

namespace {

// Folds one value into the checksum by its storage class.
uint64_t FetchValue(sqlite3_stmt* select, int column) {
  switch (sqlite3_column_type(select, column)) {
    case SQLITE_INTEGER:
      return static_cast<uint64_t>(sqlite3_column_int64(select, column));
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(select, column);
      uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      return bits;
    }
    case SQLITE_TEXT: {
      const unsigned char* text = sqlite3_column_text(select, column);
      const int size = sqlite3_column_bytes(select, column);
      return static_cast<uint64_t>(size) * 31 + (size > 0 ? text[size - 1] : 0);
    }
    case SQLITE_BLOB: {
      const auto* blob = static_cast<const unsigned char*>(
          sqlite3_column_blob(select, column));
      const int size = sqlite3_column_bytes(select, column);
      return static_cast<uint64_t>(size) * 37 + (size > 0 ? blob[size - 1] : 0);
    }
    default:
      return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  sqlite3_stmt* select = PrepareSelectAll(argc, argv, "step_floor");
  sqlite3* db = sqlite3_db_handle(select);
  const int columns = sqlite3_column_count(select);
  uint64_t checksum = 0;
  uint64_t rows = 0;
  int rc;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    ++rows;
    for (int column = 0; column < columns; ++column) {
      checksum = checksum * 1099511628211ULL + FetchValue(select, column);
    }
  }
  if (rc != SQLITE_DONE) {
    std::fprintf(stderr, "step_floor: %s\n", sqlite3_errmsg(db));
    return 1;
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  std::printf("%llu rows, checksum %016llx\n",
              static_cast<unsigned long long>(rows),
              static_cast<unsigned long long>(checksum));
  return 0;
}
