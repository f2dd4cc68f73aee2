// The start shared by the benchmark's floor programs: open the database file
// named on the command line read-only and prepare the tool's statement on it.
#ifndef QUILLOTRAX_BENCH_SELECT_ALL_H_
#define QUILLOTRAX_BENCH_SELECT_ALL_H_

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

// For `program FILE`: SELECT * FROM `clients` prepared on FILE, opened
// read-only. Exits with a message on a wrong command line (status 2) or a
// failure (status 1).
inline sqlite3_stmt* PrepareSelectAll(int argc, char** argv,
                                      const char* program) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", program);
    std::exit(2);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    std::fprintf(stderr, "%s: cannot open %s\n", program, argv[1]);
    std::exit(1);
  }
  sqlite3_stmt* select = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT * FROM `clients`", -1, &select, nullptr) !=
      SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", program, sqlite3_errmsg(db));
    std::exit(1);
  }
  return select;
}

#endif  // QUILLOTRAX_BENCH_SELECT_ALL_H_
