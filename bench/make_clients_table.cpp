// make_clients_table: writes a backup server's table of clients with a given
// number of rows into a new SQLite database file, for the benchmark.
//
//   make_clients_table FILE ROWS [SEED]
//
// The rows look like a real server's: host names, three DATE columns holding
// "YYYY-MM-DD HH:MM:SS" texts, operating system and client version texts,
// byte counts, hex uids, and now and then a text with '<', '&' or '"'. The
// same ROWS and SEED always give the same rows. FILE is replaced.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Declares 22 columns in a fixed order; the 22 placeholders of kInsert and the bind indexes 1 to
// 22 in BindRow follow this order, so a column added or moved here must be matched in both.
constexpr const char* kCreateTable =
    "CREATE TABLE clients ("
    "id INTEGER PRIMARY KEY, name TEXT, lastbackup DATE, lastseen DATE, "
    "lastbackup_image DATE, bytes_used_files INTEGER, "
    "bytes_used_images INTEGER, delete_pending INTEGER, virtualmain TEXT, "
    "last_filebackup_issues INTEGER, os_simple TEXT, os_version_str TEXT, "
    "client_version_str TEXT, groupid INTEGER, file_ok INTEGER, "
    "image_ok INTEGER, alerts_state TEXT, alerts_next_check INTEGER, "
    "created INTEGER, uid TEXT, capa INTEGER, with_hashes INTEGER)";

// Gives a value for every column in table order, so no column list is needed; it is prepared once
// and reused for every row.
constexpr const char* kInsert =
    "INSERT INTO clients VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?)";

// Small, fast and the same on every platform (splitmix64).
class Random {
 public:
  // The whole sequence follows from the seed alone, so a fixed SEED reproduces the same table.
  explicit Random(uint64_t seed) : state_(seed) {}
  // Each call advances the state by a fixed step and mixes it, so the n-th output depends only on
  // the seed and n; the order of draws in BindRow is therefore part of what makes rows repeatable.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A number in [0, n).
  uint64_t Below(uint64_t n) { return Next() % n; }
  // True with a chance of one in `n`.
  bool OneIn(uint64_t n) { return Below(n) == 0; }
  // N comes from the array's type, so the index is always in range.
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  uint64_t state_;
};

constexpr const char* kSites[] = {"berlin", "hamburg",  "koeln",  "muenchen",
                                  "wien",   "zurich",   "lyon",   "milano",
                                  "praha",  "warszawa", "office", "lab"};
constexpr const char* kRoles[] = {"ws", "srv", "nb", "db", "fs", "vm", "build"};
// Repeated entries weight the pick: windows comes up in 3 of 6 draws, linux in 2, osx in 1.
constexpr const char* kOs[] = {"windows", "windows", "windows",
                               "linux",   "linux",   "osx"};
constexpr const char* kWindowsVersions[] = {
    "Microsoft Windows 10 Pro (build 19045), 64-bit",
    "Microsoft Windows 11 Pro (build 22631), 64-bit",
    "Microsoft Windows Server 2019 Standard (build 17763), 64-bit",
    "Microsoft Windows Server 2022 Datacenter (build 20348), 64-bit"};
constexpr const char* kLinuxVersions[] = {
    "Debian GNU/Linux 12 (bookworm)", "Ubuntu 22.04.4 LTS",
    "Rocky Linux 9.3 (Blue Onyx)", "openSUSE Leap 15.5"};
constexpr const char* kMacVersions[] = {"macOS 13.6.4 \"Ventura\"",
                                        "macOS 14.4.1 \"Sonoma\""};
constexpr const char* kClientVersions[] = {"2.4.15", "2.5.31", "2.5.33",
                                           "2.5.34", "2.6.0-beta2"};

// Seconds since 1970 of 2023-01-01 00:00:00 UTC, and the span of the dates.
constexpr int64_t kEpochStart = 1672531200;
// 730 days, or 63072000 seconds, counted without leap days.
constexpr int64_t kSpanSeconds = 2 * 365 * 86400;

// Appends a UTC time as "YYYY-MM-DD HH:MM:SS".
std::string DateText(int64_t seconds) {
  // Truncating division gives the right day only for times at or after 1970; every time BindRow
  // passes here lies at most a few weeks before kEpochStart, so all are after 1970.
  int64_t days = seconds / 86400;
  const int64_t rest = seconds % 86400;
  // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
  days += 719468;
  // era is a 400-year cycle of 146097 days, and doe is the day within it, 0 to 146096.
  const int64_t era = days / 146097;
  const int64_t doe = days - era * 146097;
  // yoe is the year within the era, 0 to 399; the three divisions take out the leap days of the
  // 4-, 100- and 400-year rules before dividing by 365.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March, 0 to 11; values 10 and 11 are January and February, which belong
  // to the next civil year, so the year gains one for them.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2);
  char text[32];
  // The rest of the day splits into hours, minutes and seconds: 3725 gives 01:02:05.
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day),
                static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
  return text;
}

// Each OneIn draws whether or not it hits, so a name takes 1 to 5 draws; after the 1-in-500 and
// 1-in-200 cases, a quarter of the rest get DESKTOP names and about three quarters get dotted
// names.
std::string HostName(Random& random, int64_t id) {
  char text[96];
  if (random.OneIn(500)) {  // a few names that need escaping in HTML-safe JSON
    std::snprintf(text, sizeof text, "R&D <lab> \"%lld\"",
                  static_cast<long long>(id));
  } else if (random.OneIn(200)) {
    std::snprintf(text, sizeof text, "b\xc3\xbcro-pc-%lld",
                  static_cast<long long>(id));
  } else if (random.OneIn(4)) {
    // The hex part and the id run together: a draw of 0xA1B2 for id 42 gives DESKTOP-00A1B242.
    std::snprintf(text, sizeof text, "DESKTOP-%06llX%lld",
                  static_cast<unsigned long long>(random.Below(0xFFFFFF)),
                  static_cast<long long>(id));
  } else {
    // For example srv-lab-0042.corp.example; ids above 9999 simply take more digits.
    std::snprintf(text, sizeof text, "%s-%s-%04lld.corp.example",
                  random.Pick(kRoles), random.Pick(kSites),
                  static_cast<long long>(id));
  }
  return text;
}

// Two draws, each printed as 16 lowercase hex digits with leading zeros, give a 32-character uid.
std::string Uid(Random& random) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llx%016llx",
                static_cast<unsigned long long>(random.Next()),
                static_cast<unsigned long long>(random.Next()));
  return text;
}

std::string AlertsState(Random& random) {
  // Four rows in five get an empty text after one draw; the rest get text such as
  // {"file":2,"image":0,"note":"<57> & more"}, with '<' and '&' inside a quoted string.
  if (!random.OneIn(5)) return "";
  char text[96];
  std::snprintf(
      text, sizeof text, "{\"file\":%d,\"image\":%d,\"note\":\"<%d> & more\"}",
      static_cast<int>(random.Below(3)), static_cast<int>(random.Below(3)),
      static_cast<int>(random.Below(100)));
  return text;
}

// SQLITE_DONE and SQLITE_ROW count as success, so the result of sqlite3_step goes through the same
// check as exec and prepare; the message is the connection's last error.
bool Check(sqlite3* db, int rc, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  std::fprintf(stderr, "make_clients_table: %s: %s\n", what,
               sqlite3_errmsg(db));
  return false;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because BindRow passes temporaries
// that are gone before sqlite3_step runs; the explicit size means no terminating zero is relied
// on.
void BindText(sqlite3_stmt* insert, int index, const std::string& text) {
  sqlite3_bind_text(insert, index, text.data(), static_cast<int>(text.size()),
                    SQLITE_TRANSIENT);
}

// Binds all 22 parameters of one row. Some draws happen only when a condition holds, for example
// image values only for rows with images, so any change to the order or conditions here changes
// every later row for the same SEED.
void BindRow(sqlite3_stmt* insert, Random& random, int64_t id) {
  const std::string os = random.Pick(kOs);
  // Windows rows have images three times in four, which makes about 3 rows in 8 overall.
  const bool has_images = os == "windows" && !random.OneIn(4);
  // seen lies within the span; the last backup is up to a week before it and creation up to a span
  // before that, so created <= backup <= seen.
  const int64_t seen =
      kEpochStart + static_cast<int64_t>(random.Below(kSpanSeconds));
  const int64_t backup = seen - static_cast<int64_t>(random.Below(7 * 86400));
  const int64_t created =
      backup - static_cast<int64_t>(random.Below(kSpanSeconds));
  // Only the chosen branch calls Pick, so each row draws exactly one version.
  const char* os_version = os == "windows" ? random.Pick(kWindowsVersions)
                           : os == "linux" ? random.Pick(kLinuxVersions)
                                           : random.Pick(kMacVersions);
  sqlite3_bind_int64(insert, 1, id);
  BindText(insert, 2, HostName(random, id));
  BindText(insert, 3, DateText(backup));
  BindText(insert, 4, DateText(seen));
  // Rows without images get NULL here, 0 image bytes and image_ok 0.
  if (has_images) {
    BindText(insert, 5,
             DateText(backup - static_cast<int64_t>(random.Below(30 * 86400))));
  } else {
    sqlite3_bind_null(insert, 5);
  }
  // File bytes are below 2^41 and image bytes below 2^39.
  sqlite3_bind_int64(insert, 6,
                     static_cast<int64_t>(random.Below(int64_t{2} << 40)));
  sqlite3_bind_int64(
      insert, 7,
      has_images ? static_cast<int64_t>(random.Below(int64_t{1} << 39)) : 0);
  sqlite3_bind_int64(insert, 8, random.OneIn(100) ? 1 : 0);
  // The literal becomes a std::string even when empty, so in 19 rows of 20 virtualmain is an empty
  // text, not NULL.
  BindText(insert, 9, random.OneIn(20) ? "vm-main" : "");
  sqlite3_bind_int64(
      insert, 10,
      random.OneIn(10) ? static_cast<int64_t>(random.Below(50)) : 0);
  BindText(insert, 11, os);
  BindText(insert, 12, os_version);
  BindText(insert, 13, random.Pick(kClientVersions));
  sqlite3_bind_int64(insert, 14, static_cast<int64_t>(random.Below(6)));
  sqlite3_bind_int64(insert, 15, random.OneIn(20) ? 0 : 1);
  // The && skips the draw for rows without images.
  sqlite3_bind_int64(insert, 16, has_images && !random.OneIn(20) ? 1 : 0);
  BindText(insert, 17, AlertsState(random));
  // alerts_next_check and created are stored as seconds since 1970, not as date texts.
  sqlite3_bind_int64(insert, 18,
                     seen + static_cast<int64_t>(random.Below(86400)));
  sqlite3_bind_int64(insert, 19, created);
  BindText(insert, 20, Uid(random));
  sqlite3_bind_int64(insert, 21, static_cast<int64_t>(random.Below(1 << 12)));
  sqlite3_bind_int64(insert, 22, random.OneIn(3) ? 0 : 1);
}

// All rows go into one transaction with the journal and syncing off. On the first failure it
// returns false at once, before any commit.
bool WriteTable(sqlite3* db, int64_t rows, uint64_t seed) {
  if (!Check(db,
             sqlite3_exec(db,
                          "PRAGMA journal_mode = OFF; "
                          "PRAGMA synchronous = OFF; BEGIN",
                          nullptr, nullptr, nullptr),
             "begin") ||
      !Check(db, sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr),
             "create table")) {
    return false;
  }
  sqlite3_stmt* insert = nullptr;
  if (!Check(db, sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr),
             "prepare")) {
    return false;
  }
  Random random(seed);
  // A ROWS of 0 or less inserts nothing and commits an empty table.
  for (int64_t id = 1; id <= rows; ++id) {
    BindRow(insert, random, id);
    if (!Check(db, sqlite3_step(insert), "insert")) return false;
    // Reset lets the statement step again; the old bindings stay, but BindRow replaces all of them
    // for the next row.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  return Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr),
               "commit");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: make_clients_table FILE ROWS [SEED]\n");
    return 2;
  }
  const char* path = argv[1];
  // strtoll reads text that is not a number as 0, which gives an empty table.
  const int64_t rows = std::strtoll(argv[2], nullptr, 10);
  const uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 6;
  // Removes any old file so that CREATE TABLE does not meet an existing table; a failure, such as
  // no file being there, is ignored.
  unlink(path);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "make_clients_table: cannot open %s\n", path);
    return 1;
  }
  // Exit status is 0 on success, 1 on any failure and 2 for a wrong command line.
  const bool ok = WriteTable(db, rows, seed);
  // The connection is closed on both the success and the failure path.
  sqlite3_close(db);
  return ok ? 0 : 1;
}
