// memory_floor: the least work an export of table `clients` must do when it
// holds its whole text in memory before writing it, for the benchmark to
// measure against.
//
//   memory_floor FILE
//
// Opens FILE read-only, prepares SELECT * FROM `clients`, steps through every
// row, fetches every value by its storage class and copies it, behind its
// column's name as a key, into one text: integers and floating-point numbers
// in their shortest decimal form, texts and blobs between quotation marks
// with no escaping, nulls as null. The text is held in the same large blocks
// as the tool's own (a BlockText) and written to standard output at the end
// in one WriteOutput, as the tool writes it. It converts no date and checks
// no byte, so its text is not always valid JSON; it is only a floor.
#include <sqlite3.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/select_all.h"
#include "src/block_text.h"
#include "src/output.h"

namespace {

using quillotrax::BlockText;

// Room for a number in decimal: an int64_t, or a double's shortest form.
constexpr size_t kNumberBytes = 32;

// Copies `bytes` between quotation marks.
void PutQuoted(const void* bytes, int size, BlockText& text) {
  text.Append("\"");
  if (size > 0) {
    text.Append(std::string_view(static_cast<const char*>(bytes),
                                 static_cast<size_t>(size)));
  }
  text.Append("\"");
}

// Writes an integer or a double in its shortest decimal form.
template <typename Number>
void PutNumber(Number value, BlockText& text) {
  char* p = text.Room(kNumberBytes);
  text.Advance(std::to_chars(p, p + kNumberBytes, value).ptr);
}

// Copies the value of `column` by its storage class.
void PutValue(sqlite3_stmt* select, int column, BlockText& text) {
  switch (sqlite3_column_type(select, column)) {
    case SQLITE_INTEGER:
      PutNumber(sqlite3_column_int64(select, column), text);
      return;
    case SQLITE_FLOAT:
      PutNumber(sqlite3_column_double(select, column), text);
      return;
    case SQLITE_TEXT: {
      const int size = sqlite3_column_bytes(select, column);
      PutQuoted(sqlite3_column_text(select, column), size, text);
      return;
    }
    case SQLITE_BLOB: {
      const void* blob = sqlite3_column_blob(select, column);
      PutQuoted(blob, blob ? sqlite3_column_bytes(select, column) : 0, text);
      return;
    }
    default:
      text.Append("null");
  }
}

}  // namespace

int main(int argc, char** argv) {
  sqlite3_stmt* select = PrepareSelectAll(argc, argv, "memory_floor");
  const int columns = sqlite3_column_count(select);
  // Each column's key with what stands before it: `{"id":` for the first,
  // `,"name":` for the others.
  std::vector<std::string> keys;
  for (int column = 0; column < columns; ++column) {
    keys.push_back((column == 0 ? "{\"" : ",\"") +
                   std::string(sqlite3_column_name(select, column)) + "\":");
  }
  BlockText text;
  char separator = '[';
  int rc;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    char* p = text.Room(1);
    *p++ = separator;
    text.Advance(p);
    separator = ',';
    for (int column = 0; column < columns; ++column) {
      text.Append(keys[column]);
      PutValue(select, column, text);
    }
    text.Append("}");
  }
  if (rc != SQLITE_DONE) {
    std::fprintf(stderr, "memory_floor: %s\n",
                 sqlite3_errmsg(sqlite3_db_handle(select)));
    return 1;
  }
  sqlite3_finalize(select);
  text.Append(separator == '[' ? "[]" : "]");
  (void)quillotrax::WriteOutput(text.Pieces());
  _exit(0);
}
