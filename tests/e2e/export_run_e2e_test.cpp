// End to end: the real binary on fixture databases, checked byte for byte on
// standard output (time fields masked), by exit status or signal, and by the
// state of every file below the stand-in for /usr/local after the run: the
// tool never writes to a database, and leaves no journal or other file
// beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/e2e_harness.h"
#include "tests/file_tree.h"
#include "tests/fixture_db.h"
#include "tests/json_check.h"

namespace quillotrax::e2e {
namespace {

using testing::JsonValue;
using testing::ParseCompactJson;

// ---------------------------------------------------------------------------
// Expected JSON texts.

// The 22 keys in field order, each with its zero value.
constexpr std::pair<std::string_view, std::string_view> kZeroMembers[] = {
    {"id", "0"},
    {"name", "\"\""},
    {"lastbackup", "\"\""},
    {"lastseen", "\"\""},
    {"lastbackup_image", "\"\""},
    {"bytes_used_files", "0"},
    {"bytes_used_images", "0"},
    {"delete_pending", "0"},
    {"virtualmain", "\"\""},
    {"last_filebackup_issues", "0"},
    {"os_simple", "\"\""},
    {"os_version_str", "\"\""},
    {"client_version_str", "\"\""},
    {"groupid", "0"},
    {"file_ok", "0"},
    {"image_ok", "0"},
    {"alerts_state", "\"\""},
    {"alerts_next_check", "0"},
    {"created", "0"},
    {"uid", "\"\""},
    {"capa", "0"},
    {"with_hashes", "0"},
};

using Members = std::initializer_list<std::pair<std::string_view, std::string>>;

// A JSON string of plain text that needs no escape.
std::string Str(std::string_view text) {
  std::string json;
  json.reserve(text.size() + 2);
  json.append("\"").append(text).append("\"");
  return json;
}

// The object of one record: the members given (values as JSON), every other
// key at its zero value, all in field order.
std::string JsonObject(Members members) {
  for (const auto& [key, value] : members) {
    bool known = false;
    for (const auto& zero : kZeroMembers) known = known || zero.first == key;
    EXPECT_TRUE(known) << "no such key: " << key;
  }
  std::string object = "{";
  for (const auto& [key, zero] : kZeroMembers) {
    std::string_view value = zero;
    for (const auto& member : members) {
      if (member.first == key) value = member.second;
    }
    if (object.size() > 1) object += ',';
    object.append("\"").append(key).append("\":").append(value);
  }
  return object + "}";
}

// The array of the given objects.
std::string JsonArray(std::initializer_list<std::string> objects) {
  std::string array = "[";
  for (const std::string& object : objects) {
    if (array.size() > 1) array += ',';
    array += object;
  }
  return array + "]";
}

// ---------------------------------------------------------------------------
// Fixture databases.

// The table as the backup server declares it: the 22 columns in field order.
constexpr std::string_view kClientsTable =
    "CREATE TABLE clients(id INTEGER PRIMARY KEY, name TEXT, lastbackup TEXT,"
    " lastseen TEXT, lastbackup_image TEXT, bytes_used_files INTEGER,"
    " bytes_used_images INTEGER, delete_pending INTEGER, virtualmain TEXT,"
    " last_filebackup_issues INTEGER, os_simple TEXT, os_version_str TEXT,"
    " client_version_str TEXT, groupid INTEGER, file_ok INTEGER,"
    " image_ok INTEGER, alerts_state TEXT, alerts_next_check INTEGER,"
    " created INTEGER, uid TEXT, capa INTEGER, with_hashes INTEGER);\n";

std::string WithClients(std::string_view rows) {
  return std::string(kClientsTable) + std::string(rows);
}

constexpr std::string_view kOneClient =
    "INSERT INTO clients(id, name, bytes_used_files, file_ok)"
    " VALUES (7, 'office-pc', 2048, 1);\n";

std::string OneClientObject() {
  return JsonObject({{"id", "7"},
                     {"name", Str("office-pc")},
                     {"bytes_used_files", "2048"},
                     {"file_ok", "1"}});
}

std::string OneClientJson() { return JsonArray({OneClientObject()}); }

// A row added after kOneClient: the last change of a write-ahead log.
constexpr std::string_view kSecondClient =
    "INSERT INTO clients(id, name) VALUES (8, 'lab-pc');\n";

std::string TwoClientsJson() {
  return JsonArray(
      {OneClientObject(), JsonObject({{"id", "8"}, {"name", Str("lab-pc")}})});
}

// A table of some hundred pages beside `clients`, and a change of every row
// of both tables: more pages than a tiny page cache holds, so that an
// uncommitted transaction writes changed pages into the database file.
constexpr std::string_view kPadding =
    "CREATE TABLE padding(filler TEXT);\n"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
    " WHERE i < 600)\n"
    "INSERT INTO padding SELECT printf('%.600c', 'x') FROM n;\n";
constexpr std::string_view kChangeEveryRow =
    "UPDATE clients SET name = 'half-written';\n"
    "UPDATE padding SET filler = upper(filler);\n";

// Every field filled with a value of its own, so that a key in the wrong
// place shows.
constexpr std::string_view kFullClientInsert =
    "INSERT INTO clients(id, name, lastbackup, lastseen, lastbackup_image,"
    " bytes_used_files, bytes_used_images, delete_pending, virtualmain,"
    " last_filebackup_issues, os_simple, os_version_str, client_version_str,"
    " groupid, file_ok, image_ok, alerts_state, alerts_next_check, created,"
    " uid, capa, with_hashes) VALUES (7, 'office-pc', 'last-b', 'last-s',"
    " 'last-i', 2048, 4096, 5, 'vm-1', -2, 'windows', '10.0.19045',"
    " '2.5.33', 3, 1, 6, 'ok', 1714557600, 1700000000, 'c0ffee', 12, 9);\n"
    "INSERT INTO clients(id, name) VALUES (8, 'lab-pc');\n";

std::string FullClientJson() {
  return JsonArray({JsonObject({{"id", "7"},
                                {"name", Str("office-pc")},
                                {"lastbackup", Str("last-b")},
                                {"lastseen", Str("last-s")},
                                {"lastbackup_image", Str("last-i")},
                                {"bytes_used_files", "2048"},
                                {"bytes_used_images", "4096"},
                                {"delete_pending", "5"},
                                {"virtualmain", Str("vm-1")},
                                {"last_filebackup_issues", "-2"},
                                {"os_simple", Str("windows")},
                                {"os_version_str", Str("10.0.19045")},
                                {"client_version_str", Str("2.5.33")},
                                {"groupid", "3"},
                                {"file_ok", "1"},
                                {"image_ok", "6"},
                                {"alerts_state", Str("ok")},
                                {"alerts_next_check", "1714557600"},
                                {"created", "1700000000"},
                                {"uid", Str("c0ffee")},
                                {"capa", "12"},
                                {"with_hashes", "9"}}),
                    JsonObject({{"id", "8"}, {"name", Str("lab-pc")}})});
}

// The 22 columns declared in another order than the fields.
constexpr std::string_view kShuffledClientsTable =
    "CREATE TABLE clients(with_hashes INTEGER, uid TEXT, os_simple TEXT,"
    " created INTEGER, name TEXT, capa INTEGER, alerts_state TEXT,"
    " image_ok INTEGER, lastseen TEXT, groupid INTEGER,"
    " client_version_str TEXT, id INTEGER, last_filebackup_issues INTEGER,"
    " virtualmain TEXT, delete_pending INTEGER, bytes_used_images INTEGER,"
    " file_ok INTEGER, lastbackup_image TEXT, os_version_str TEXT,"
    " alerts_next_check INTEGER, bytes_used_files INTEGER, lastbackup TEXT);\n";

// A text in the sixth column that is no integer fails its row; the row is
// still written, with its fields up to the failing column.
constexpr std::string_view kFailingRow =
    "INSERT INTO clients(id, name, lastbackup_image, bytes_used_files,"
    " os_simple) VALUES (1, 'alpha', 'img-1', 100, 'linux');\n"
    "INSERT INTO clients(id, name, lastbackup_image, bytes_used_files,"
    " bytes_used_images, os_simple, uid)"
    " VALUES (2, 'beta', 'img-2', '12 GB', 5, 'windows', 'u-2');\n"
    "INSERT INTO clients(id, name, bytes_used_files, os_simple)"
    " VALUES (3, 'gamma', 300, 'mac');\n";

std::string FailingRowOutput() {
  return StatementErrorEntry(
             "sql: Scan error on column index 5, name \"bytes_used_files\": "
             "converting driver.Value type string (\"12 GB\") to a int64: "
             "invalid syntax",
             3) +
         JsonArray({JsonObject({{"id", "1"},
                                {"name", Str("alpha")},
                                {"lastbackup_image", Str("img-1")},
                                {"bytes_used_files", "100"},
                                {"os_simple", Str("linux")}}),
                    JsonObject({{"id", "2"},
                                {"name", Str("beta")},
                                {"lastbackup_image", Str("img-2")}}),
                    JsonObject({{"id", "3"},
                                {"name", Str("gamma")},
                                {"bytes_used_files", "300"},
                                {"os_simple", Str("mac")}})});
}

// Declared types that change the reading: date-typed columns give RFC 3339
// texts (a text that fits no form gives the zero time), a boolean column
// gives "true" for an integer above 0.
constexpr std::string_view kTypedColumns =
    "CREATE TABLE clients(id INTEGER, lastbackup DATE, lastseen DateTime,"
    " lastbackup_image TIMESTAMP, alerts_state date, virtualmain BOOLEAN);\n"
    "INSERT INTO clients VALUES (1, '2024-01-02 03:04:05',"
    " '2024-01-02T03:04:05+01:00', 1704164645, 'yesterday', 1);\n";

std::string TypedColumnsJson() {
  return JsonArray(
      {JsonObject({{"id", "1"},
                   {"lastbackup", Str("2024-01-02T03:04:05Z")},
                   {"lastseen", Str("2024-01-02T03:04:05+01:00")},
                   {"lastbackup_image", Str("2024-01-02T03:04:05Z")},
                   {"alerts_state", Str("0001-01-01T00:00:00Z")},
                   {"virtualmain", Str("true")}})});
}

// A blob of every byte 0x00 to 0xFF, in order, in a text field.
std::string EveryByteFixture() {
  std::string hex;
  constexpr char kDigits[] = "0123456789abcdef";
  for (int b = 0; b < 256; ++b) hex.append({kDigits[b >> 4], kDigits[b & 15]});
  return WithClients("INSERT INTO clients(id, name) VALUES (1, X'" + hex +
                     "');\n");
}

// The JSON string of that blob: short escapes, \u00XX for the other
// control bytes, < > & escaped, and one \ufffd for each byte from 0x80 on,
// since none of them begins a well-formed sequence here.
std::string EveryByteJsonString() {
  constexpr std::pair<char, std::string_view> kEscapes[] = {
      {'"', "\\\""},    {'\\', "\\\\"},  {'\b', "\\b"}, {'\t', "\\t"},
      {'\n', "\\n"},    {'\f', "\\f"},   {'\r', "\\r"}, {'<', "\\u003c"},
      {'>', "\\u003e"}, {'&', "\\u0026"}};
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "\"";
  for (int b = 0; b < 256; ++b) {
    std::string_view escape;
    for (const auto& [from, to] : kEscapes) {
      if (from == static_cast<char>(b)) escape = to;
    }
    if (!escape.empty()) {
      text.append(escape);
    } else if (b < 0x20) {
      text.append("\\u00").append({kDigits[b >> 4], kDigits[b & 15]});
    } else if (b < 0x80) {
      text += static_cast<char>(b);
    } else {
      text.append("\\ufffd");
    }
  }
  return text + "\"";
}

// The JSON text parses, holds no line break, and gives back the blob with
// each byte from 0x80 on replaced by U+FFFD.
void CheckEveryByteJson(std::string_view json) {
  EXPECT_EQ(json.find_first_of("\r\n"), std::string_view::npos);
  std::string error;
  const std::optional<JsonValue> value = ParseCompactJson(json, &error);
  ASSERT_TRUE(value.has_value()) << error;
  ASSERT_EQ(value->kind, JsonValue::Kind::kArray);
  ASSERT_EQ(value->items.size(), 1u);
  const JsonValue* name = value->items[0].Member("name");
  ASSERT_NE(name, nullptr);
  std::string want;
  for (int b = 0; b < 0x80; ++b) want += static_cast<char>(b);
  for (int b = 0x80; b < 0x100; ++b) want += "\xEF\xBF\xBD";
  EXPECT_EQ(name->text, want);
  EXPECT_EQ(value->items[0].keys.size(), 22u);
}

// Enough rows for several megabytes of JSON, far beyond a pipe's buffer.
constexpr int kManyRows = 20000;

std::string ManyRowsFixture() {
  return WithClients(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
      " WHERE i < " +
      std::to_string(kManyRows) +
      ")\n"
      "INSERT INTO clients(id, name, bytes_used_files, os_version_str)"
      " SELECT i, 'host-' || i, i * 1024, 'Windows 10 build ' || i FROM n;\n");
}

std::string ManyRowsJson() {
  std::string json = "[";
  for (int i = 1; i <= kManyRows; ++i) {
    if (i > 1) json += ',';
    const std::string n = std::to_string(i);
    json += JsonObject({{"id", n},
                        {"name", Str("host-" + n)},
                        {"bytes_used_files", std::to_string(i * 1024)},
                        {"os_version_str", Str("Windows 10 build " + n)}});
  }
  return json + "]";
}

// Rows whose names, escaped, fill about 90 MB of JSON: far more than the
// address space that the out-of-memory case leaves the tool.
std::string HugeTextFixture() {
  return WithClients(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
      " WHERE i < 1500)\n"
      "INSERT INTO clients(id, name) SELECT i, printf('%.10000c', '<')"
      " FROM n;\n");
}

// A UTF-16 database whose second row holds a text of 12 million letters:
// 24 MB as stored, which the step reads into memory, and 48 MB more for the
// UTF-8 copy that SQLite makes when the text is asked for. Under a limit of
// 60 MiB of address space the step succeeds and the copy fails.
std::string Utf16LongTextFixture() {
  return "PRAGMA encoding = 'UTF-16le';\n" +
         WithClients(
             "INSERT INTO clients(id, name) VALUES (1, 'alpha'),"
             " (2, printf('%.12000000c', 'x')), (3, 'gamma');\n");
}

// An address-space limit cannot be set under AddressSanitizer, which
// reserves terabytes of it at start.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// ---------------------------------------------------------------------------
// The case table.

enum class Place {
  kNoDirectory,      // var/moravex is missing
  kNoFile,           // the directory exists, the file does not
  kDirectoryAtPath,  // the database path names a directory
  kDatabase,         // a database built from SQL lines
  kBytes,            // a file of the given bytes
  kFifo,             // a FIFO at the database path
  // A database in write-ahead-log mode built from `content`, whose last
  // change, committed, stands only in its -wal: the file holds none of it.
  kUncheckpointedWal,
  // A database built from `content`, beside the hot journal of a transaction
  // that ran `last_change` and was interrupted after the database file had
  // received some of its pages: only the journal can undo them.
  kHotJournal,
};

// What becomes of the database file that `place` builds, before the run.
enum class DatabaseFile {
  kKept,
  kMovedAway,    // moved to kMovedDatabase; the files beside it stay
  kEmptied,      // moved there, with a file of 0 bytes left in its place
  kOneByteLeft,  // moved there, with a file of 1 byte left in its place
};

// Where a database moved away lies below the root, outside the directories
// that the run looks at.
constexpr std::string_view kMovedDatabase = "var/moved/backup_server.db";

// The target of the link at the database path in the cases that have one,
// below the root: in a directory of its own.
constexpr std::string_view kLinkedDatabase = "var/elsewhere/backup_server.db";

struct Fixture {
  Place place = Place::kDatabase;
  std::string content;  // the SQL lines, or the file's bytes
  mode_t file_mode = 0644;
  mode_t directory_mode = 0755;
  // A FIFO at the database path with this suffix appended ("-journal"),
  // beside whatever `place` puts there; empty: none.
  std::string fifo_suffix;
  // The SQL lines of the last change (kUncheckpointedWal, kHotJournal).
  std::string last_change;
  // Where below the root `place` builds the database, in a directory of its
  // own, with a symbolic link at the database path to its absolute path as
  // the run sees it; empty: at the database path itself.
  std::string link_target;
  // How many links lead from the database path to `link_target`: the first
  // at the database path, the others in kLinkChainDirectory.
  int link_count = 1;
  // How many links lead from var/moravex to `real_directory`, where the
  // database's directory then lies; 0: var/moravex is that directory.
  int directory_links = 0;
  std::string real_directory = "var/moravex.d";
  DatabaseFile database_file = DatabaseFile::kKept;
  // kUncheckpointedWal: the -shm of the writer, still open, is copied too.
  bool keep_index = false;
  // When set, the database file's bytes are replaced by what it gives for
  // the bytes built.
  std::string (*database_bytes)(const std::string& built) = nullptr;
  // A directory at the database path with this suffix appended ("-wal");
  // empty: none.
  std::string directory_suffix;
};

// Where the links between the database path and a link target lie.
constexpr std::string_view kLinkChainDirectory = "var/chain";

// The mode of the fixtures' FIFOs: only root may open one for writing, so
// that an unprivileged open falls back to reading, which waits for a writer.
constexpr mode_t kFifoMode = 0444;

// Another process's exclusive lock on the database while the tool runs.
enum class Lock { kNone, kHeldThroughout, kReleasedAfter1500Ms };

struct ExportCase {
  std::string name;
  Fixture fixture;
  RunOptions run;
  // The whole standard output, masked; null where it cannot be read.
  std::string (*expected_stdout)() = nullptr;
  int signal = 0;  // 0: the process exits with `exit_status`
  int exit_status = 0;
  std::string_view stderr_prefix;  // what standard error begins with
  // The database file that the run creates, empty, with this mode; 0 when
  // nothing may be created.
  mode_t created_mode = 0;
  // Files that may appear beside the database (a write-ahead log's).
  std::vector<std::string> companion_suffixes;
  Lock lock = Lock::kNone;
  double min_seconds = 0;
  double max_seconds = 30;  // the run is killed soon after
  // A read this large may be reported slow; its entry then comes first.
  int64_t rows_if_slow = -1;
  void (*check_json)(std::string_view json) = nullptr;
  bool needs_address_space_limit = false;
  // When set, the database file that the fixture moved away is put back
  // after the run and its checks, and a second run writes this, masked.
  std::string (*stdout_after_restore)() = nullptr;
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

// A failed open: its entry, then "[]" and "null" with nothing between.
std::string FailedOpenOutput(std::string_view error_text) {
  return OpenFailureEntry(error_text) + "[]null";
}

// A failed open of a file that cannot be opened even for reading.
std::string CannotOpenOutput(std::string_view system_error_text) {
  return FailedOpenOutput("unable to open database file: " +
                          std::string(system_error_text));
}

// A failed open refused on the FIFO at the database path with `suffix`
// appended.
std::string FifoRefusedOutput(std::string_view suffix) {
  return FailedOpenOutput("unable to open database file: /usr/local/" +
                          std::string(kDatabaseFile) + std::string(suffix) +
                          " is a FIFO");
}

// A failed open refused on a database that is missing or empty ("missing",
// "empty") at `database` below the root while the file with `suffix`
// appended is at risk: it "holds data" or "is a directory".
std::string AtRiskBesideOutput(std::string_view database,
                               std::string_view state, std::string_view suffix,
                               std::string_view what = "holds data") {
  const std::string path = "/usr/local/" + std::string(database);
  return FailedOpenOutput("unable to open database file: " + path + " is " +
                          std::string(state) + " but " + path +
                          std::string(suffix) + " " + std::string(what));
}

std::string TooManyLinksOutput() {
  return CannotOpenOutput("too many levels of symbolic links");
}

// Files that are no database, put in place of one in write-ahead-log mode.
std::string TextFileBytes(const std::string&) {
  std::string text;
  while (text.size() < 22200) text += "name,lastseen\noffice-pc,2024-05-01\n";
  return text.substr(0, 22200);
}
std::string First100Bytes(const std::string& built) {
  return built.substr(0, 100);
}
std::string ZeroBytes(const std::string&) { return std::string(512, '\0'); }

// The directory of the database, below the root: 12 elements of 50 bytes,
// longer than the 512 bytes that SQLite takes for a path, but existing.
std::string LongDirectory() {
  std::string directory = "var";
  for (int i = 0; i < 12; ++i) directory += "/" + std::string(50, 'd');
  return directory;
}

std::string NoSuchTableOutput() {
  return StatementErrorEntry("no such table: clients", 0) + "null";
}

std::vector<ExportCase> ExportCases() {
  const Fixture missing_table = {Place::kDatabase,
                                 "CREATE TABLE servers(id INTEGER);\n"};
  const Fixture one_client = {Place::kDatabase, WithClients(kOneClient)};
  const Fixture empty_table = {Place::kDatabase, WithClients("")};
  const Fixture wal_database = {
      Place::kDatabase,
      "PRAGMA journal_mode = WAL;\n" + WithClients(kOneClient)};
  // A database whose last row stands only in its -wal, moved away, at the
  // database path or at the target of a link there.
  const auto wal_with_last_row = [](std::string_view link_target,
                                    DatabaseFile database_file =
                                        DatabaseFile::kMovedAway) {
    return Fixture{.place = Place::kUncheckpointedWal,
                   .content = WithClients(kOneClient),
                   .last_change = std::string(kSecondClient),
                   .link_target = std::string(link_target),
                   .database_file = database_file};
  };
  const auto hot_journal = [](DatabaseFile database_file) {
    return Fixture{.place = Place::kHotJournal,
                   .content = WithClients(kOneClient) + std::string(kPadding),
                   .last_change = std::string(kChangeEveryRow),
                   .database_file = database_file};
  };
  // Data beside the target of more links than the open follows, which
  // SQLite would follow, to create the missing target and delete its
  // companion: `directory_links` of them to var/moravex, the rest to the
  // file.
  const auto behind_41_links = [](Fixture fixture, int directory_links) {
    fixture.link_target = std::string(kLinkedDatabase);
    fixture.directory_links = directory_links;
    fixture.link_count = 41 - directory_links;
    return fixture;
  };
  // A database in write-ahead-log mode whose file is replaced by other
  // bytes, beside the -wal and -shm that its writer left.
  const auto stale_log_and_index =
      [](std::string (*database_bytes)(const std::string&)) {
        return Fixture{.place = Place::kUncheckpointedWal,
                       .content = WithClients(kOneClient),
                       .last_change = std::string(kSecondClient),
                       .keep_index = true,
                       .database_bytes = database_bytes};
      };
  // Opening a FIFO for reading waits for a writer: a run that would do so is
  // killed a few seconds after its time is up, and fails.
  constexpr double kFifoSeconds = 5;
  return {
      // Failed opens.
      {.name = "MissingDirectory",
       .fixture = {Place::kNoDirectory},
       .expected_stdout =
           [] { return CannotOpenOutput("no such file or directory"); }},
      {.name = "PathIsADirectory",
       .fixture = {Place::kDirectoryAtPath},
       .expected_stdout = [] { return CannotOpenOutput("is a directory"); }},
      {.name = "UnreadableFileUnprivileged",
       .fixture = {Place::kDatabase, WithClients(kOneClient), 0000},
       .run = {.unprivileged = true},
       .expected_stdout = [] { return CannotOpenOutput("permission denied"); }},
      {.name = "MissingFileInUnwritableDirectoryUnprivileged",
       .fixture = {Place::kNoFile, "", 0644, 0555},
       .run = {.unprivileged = true},
       .expected_stdout =
           [] { return CannotOpenOutput("no such file or directory"); }},
      {.name = "TextFileIsNotADatabase",
       .fixture = {Place::kBytes,
                   "name,lastseen\noffice-pc,2024-05-01 10:00:00\n"},
       .expected_stdout =
           [] { return FailedOpenOutput("file is not a database"); }},
      {.name = "LockHeldBeyondTheBusyTimeout",
       .fixture = one_client,
       .expected_stdout = [] { return FailedOpenOutput("database is locked"); },
       .lock = Lock::kHeldThroughout,
       .min_seconds = 4.8,
       .max_seconds = 15},

      // FIFOs that the open would wait on are refused, as root and
      // unprivileged, and left as they are.
      {.name = "FifoAtPath",
       .fixture = {Place::kFifo, "", kFifoMode},
       .expected_stdout = [] { return FifoRefusedOutput(""); },
       .max_seconds = kFifoSeconds},
      {.name = "FifoAtPathUnprivileged",
       .fixture = {Place::kFifo, "", kFifoMode},
       .run = {.unprivileged = true},
       .expected_stdout = [] { return FifoRefusedOutput(""); },
       .max_seconds = kFifoSeconds},
      {.name = "FifoJournalBesideDatabase",
       .fixture = {.content = WithClients(kOneClient),
                   .fifo_suffix = "-journal"},
       .expected_stdout = [] { return FifoRefusedOutput("-journal"); },
       .max_seconds = kFifoSeconds},
      {.name = "FifoJournalBesideDatabaseUnprivileged",
       .fixture = {.content = WithClients(kOneClient),
                   .fifo_suffix = "-journal"},
       .run = {.unprivileged = true},
       .expected_stdout = [] { return FifoRefusedOutput("-journal"); },
       .max_seconds = kFifoSeconds},
      {.name = "FifoWalBesideWalDatabase",
       .fixture = {.content = wal_database.content, .fifo_suffix = "-wal"},
       .expected_stdout = [] { return FifoRefusedOutput("-wal"); },
       .max_seconds = kFifoSeconds},
      {.name = "FifoWalBesideWalDatabaseUnprivileged",
       .fixture = {.content = wal_database.content, .fifo_suffix = "-wal"},
       .run = {.unprivileged = true},
       .expected_stdout = [] { return FifoRefusedOutput("-wal"); },
       .max_seconds = kFifoSeconds},

      // A missing or empty database beside a journal or log with data is
      // refused, and every file is left as it was: SQLite would delete the
      // journal or log. Put back, the database shows the data kept.
      {.name = "WalHoldingTheLastRowBesideAMovedDatabase",
       .fixture = wal_with_last_row(""),
       .expected_stdout =
           [] { return AtRiskBesideOutput(kDatabaseFile, "missing", "-wal"); },
       .stdout_after_restore = TwoClientsJson},
      {.name = "HotJournalBesideAMovedDatabase",
       .fixture = hot_journal(DatabaseFile::kMovedAway),
       .expected_stdout =
           [] {
             return AtRiskBesideOutput(kDatabaseFile, "missing", "-journal");
           },
       .stdout_after_restore = OneClientJson},
      {.name = "HotJournalBesideAnEmptiedDatabase",
       .fixture = hot_journal(DatabaseFile::kEmptied),
       .expected_stdout =
           [] {
             return AtRiskBesideOutput(kDatabaseFile, "empty", "-journal");
           },
       .stdout_after_restore = OneClientJson},
      {.name = "WalBesideTheMissingTargetOfALinkElsewhere",
       .fixture = wal_with_last_row(kLinkedDatabase),
       .expected_stdout =
           [] {
             return AtRiskBesideOutput(kLinkedDatabase, "missing", "-wal");
           },
       .stdout_after_restore = TwoClientsJson},
      // SQLite takes a file of 1 byte for an empty database.
      {.name = "WalBesideADatabaseCutToOneByte",
       .fixture = wal_with_last_row("", DatabaseFile::kOneByteLeft),
       .expected_stdout =
           [] { return AtRiskBesideOutput(kDatabaseFile, "empty", "-wal"); },
       .stdout_after_restore = TwoClientsJson},
      {.name = "HotJournalBesideADatabaseCutToOneByte",
       .fixture = hot_journal(DatabaseFile::kOneByteLeft),
       .expected_stdout =
           [] {
             return AtRiskBesideOutput(kDatabaseFile, "empty", "-journal");
           },
       .stdout_after_restore = OneClientJson},
      // SQLite would create the database, then fail to delete the log.
      {.name = "WalThatIsADirectoryBesideAMissingDatabase",
       .fixture = {.place = Place::kNoFile, .directory_suffix = "-wal"},
       .expected_stdout =
           [] {
             return AtRiskBesideOutput(kDatabaseFile, "missing", "-wal",
                                       "is a directory");
           }},

      // More links than the open follows fail it at once; a FIFO behind them
      // is never opened.
      {.name = "WalBeside41Links",
       .fixture = behind_41_links(wal_with_last_row(""), 0),
       .expected_stdout = TooManyLinksOutput},
      {.name = "HotJournalBeside41Links",
       .fixture = behind_41_links(hot_journal(DatabaseFile::kMovedAway), 0),
       .expected_stdout = TooManyLinksOutput},
      {.name = "WalBeside41LinksToAnEmptiedDatabase",
       .fixture =
           behind_41_links(wal_with_last_row("", DatabaseFile::kEmptied), 0),
       .expected_stdout = TooManyLinksOutput},
      {.name = "WalBeside20LinksToTheDirectoryAnd21ToTheFile",
       .fixture = behind_41_links(wal_with_last_row(""), 20),
       .expected_stdout = TooManyLinksOutput},
      {.name = "FifoBehind41LinksUnprivileged",
       .fixture = behind_41_links({Place::kFifo, "", kFifoMode}, 0),
       .run = {.unprivileged = true},
       .expected_stdout = TooManyLinksOutput,
       .max_seconds = kFifoSeconds},

      // A failed open after SQLite has opened a write-ahead log: no
      // checkpoint copies the log into the file, and the log and its index
      // are left, or put back, as they were.
      {.name = "TextFileBesideAStaleLogAndIndex",
       .fixture = stale_log_and_index(TextFileBytes),
       .expected_stdout =
           [] { return FailedOpenOutput("file is not a database"); }},
      {.name = "WalDatabaseCutTo100BytesBesideItsLogAndIndex",
       .fixture = stale_log_and_index(First100Bytes),
       .expected_stdout =
           [] { return FailedOpenOutput("database disk image is malformed"); }},
      {.name = "ZeroBytesBesideAStaleLogAndIndex",
       .fixture = stale_log_and_index(ZeroBytes),
       .expected_stdout =
           [] { return FailedOpenOutput("file is not a database"); }},
      {.name = "TextFileBesideAStaleLogAlone",
       .fixture = {.place = Place::kUncheckpointedWal,
                   .content = WithClients(kOneClient),
                   .last_change = std::string(kSecondClient),
                   .database_bytes = TextFileBytes},
       .expected_stdout =
           [] { return FailedOpenOutput("file is not a database"); }},
      {.name = "WalDatabaseCutTo100BytesAlone",
       .fixture = {.content = wal_database.content,
                   .database_bytes = First100Bytes},
       .expected_stdout =
           [] { return FailedOpenOutput("database disk image is malformed"); }},

      // SQLite fails without a system call of its own: the error names none.
      {.name = "PathLongerThanSqliteTakes",
       .fixture = {.place = Place::kNoFile,
                   .directory_links = 1,
                   .real_directory = LongDirectory()},
       .expected_stdout =
           [] { return FailedOpenOutput("unable to open database file"); }},

      // Successful opens.
      {.name = "MissingFileCreatedUnderUmask022",
       .fixture = {Place::kNoFile},
       .run = {.umask = 022},
       .expected_stdout = NoSuchTableOutput,
       .created_mode = 0644},
      {.name = "MissingFileCreatedUnderUmask077",
       .fixture = {Place::kNoFile},
       .run = {.umask = 077},
       .expected_stdout = NoSuchTableOutput,
       .created_mode = 0600},
      {.name = "EmptyFile",
       .fixture = {Place::kBytes, ""},
       .expected_stdout = NoSuchTableOutput},
      {.name = "MissingTable",
       .fixture = missing_table,
       .expected_stdout = NoSuchTableOutput},
      {.name = "EmptyTable",
       .fixture = empty_table,
       .expected_stdout = [] { return std::string("[]"); }},
      {.name = "ReadOnlyDatabaseUnprivileged",
       .fixture = {Place::kDatabase, WithClients(""), 0444, 0555},
       .run = {.unprivileged = true},
       .expected_stdout = [] { return std::string("[]"); }},
      {.name = "LockReleasedWithinTheBusyTimeout",
       .fixture = one_client,
       .expected_stdout = OneClientJson,
       .lock = Lock::kReleasedAfter1500Ms,
       .min_seconds = 1.4,
       .max_seconds = 4.9},
      {.name = "ColumnsDeclaredInAnotherOrder",
       .fixture = {Place::kDatabase, std::string(kShuffledClientsTable) +
                                         std::string(kFullClientInsert)},
       .expected_stdout = FullClientJson},
      {.name = "FailingRowIsReportedAndStillWritten",
       .fixture = {Place::kDatabase, WithClients(kFailingRow)},
       .expected_stdout = FailingRowOutput},
      {.name = "DeclaredDateAndBooleanTypes",
       .fixture = {Place::kDatabase, std::string(kTypedColumns)},
       .expected_stdout = TypedColumnsJson},
      {.name = "EveryByteInAText",
       .fixture = {Place::kDatabase, EveryByteFixture()},
       .expected_stdout =
           [] {
             return JsonArray(
                 {JsonObject({{"id", "1"}, {"name", EveryByteJsonString()}})});
           },
       .check_json = CheckEveryByteJson},
      {.name = "WriteAheadLogDatabase",
       .fixture = wal_database,
       .expected_stdout = OneClientJson,
       .companion_suffixes = {"-wal", "-shm"}},
      {.name = "ArgumentsAreIgnored",
       .fixture = missing_table,
       .run = {.arguments = {"--help", "-o", "/tmp/out.json", "clients"}},
       .expected_stdout = NoSuchTableOutput},

      // Standard output.
      {.name = "SlowReaderOnNonBlockingPipeGetsEveryByte",
       .fixture = {Place::kDatabase, ManyRowsFixture()},
       .run = {.stdout_kind = StdoutKind::kSlowNonBlockingPipe},
       .expected_stdout = ManyRowsJson,
       .rows_if_slow = kManyRows},
      {.name = "StdoutClosed",
       .fixture = one_client,
       .run = {.stdout_kind = StdoutKind::kClosed}},
      {.name = "StdoutOnDevFull",
       .fixture = {Place::kNoDirectory},
       .run = {.stdout_kind = StdoutKind::kDevFull}},
      {.name = "StdoutOnDevFullAfterAnEntry",
       .fixture = missing_table,
       .run = {.stdout_kind = StdoutKind::kDevFull}},
      {.name = "StdoutReaderGone",
       .fixture = one_client,
       .run = {.stdout_kind = StdoutKind::kPipeReaderGone},
       .signal = SIGPIPE},
      {.name = "StdoutReaderGoneWithSigpipeIgnored",
       .fixture = one_client,
       .run = {.stdout_kind = StdoutKind::kPipeReaderGone,
               .sigpipe = SigpipeAtStart::kIgnored},
       .signal = SIGPIPE},
      {.name = "StdoutReaderGoneWithSigpipeBlocked",
       .fixture = one_client,
       .run = {.stdout_kind = StdoutKind::kPipeReaderGone,
               .sigpipe = SigpipeAtStart::kBlocked},
       .signal = SIGPIPE},

      // Memory.
      // SQLite's own lack of memory is a database error: the row whose text
      // it cannot hand out ends the read, and no record stands in for it.
      {.name = "TextSqliteCannotAllocateEndsTheReadBeforeItsRow",
       .fixture = {Place::kDatabase, Utf16LongTextFixture()},
       .run = {.address_space_limit = size_t{60} << 20},
       .expected_stdout =
           [] {
             return StatementErrorEntry("out of memory", 1) +
                    JsonArray(
                        {JsonObject({{"id", "1"}, {"name", Str("alpha")}})});
           },
       .needs_address_space_limit = true},
      {.name = "OutOfMemoryEndsWithStatusTwoAndNoText",
       .fixture = {Place::kDatabase, HugeTextFixture()},
       .run = {.address_space_limit = size_t{60} << 20},
       .expected_stdout = [] { return std::string(); },
       .exit_status = 2,
       .stderr_prefix = "fatal error: out of memory for the output text\n",
       .needs_address_space_limit = true},
  };
}

// ---------------------------------------------------------------------------
// Running one case.

std::string Join(const std::string& root, std::string_view relative) {
  return root + "/" + std::string(relative);
}

// A temporary directory that stands in for /usr/local, with "var" in it,
// traversable by every user.
class Sandbox {
 public:
  Sandbox() {
    chmod(dir_.path().c_str(), 0755);
    mkdir(Join(root(), "var").c_str(), 0755);
  }
  // Makes every directory writable again, so that the removal works also
  // when the suite does not run as root.
  ~Sandbox() {
    for (const auto& [path, state] : SnapshotTree(root())) {
      if (state.is_directory) chmod(Join(root(), path).c_str(), 0755);
    }
  }
  const std::string& root() const { return dir_.path(); }

 private:
  testing::TempDir dir_;
};

void CopyFile(const std::string& from, const std::string& to) {
  ASSERT_EQ(access(from.c_str(), F_OK), 0) << from;
  testing::WriteFile(to, testing::ReadFile(from));
}

// Builds the database at `file` and its -wal for kUncheckpointedWal: in a
// staging directory, with automatic checkpoints off, the content is
// committed and checkpointed, so that the log is empty, then the last change
// is committed into the log. Both files are copied while the connection is
// still open, since closing it would checkpoint the log.
void BuildUncheckpointedWal(const std::string& file, const Fixture& fixture) {
  testing::TempDir staging;
  const std::string db = staging.File("wal.db");
  sqlite3* connection = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &connection), SQLITE_OK);
  ASSERT_NO_FATAL_FAILURE(testing::Execute(
      connection,
      "PRAGMA journal_mode = WAL;\nPRAGMA wal_autocheckpoint = 0;\n" +
          fixture.content + "PRAGMA wal_checkpoint(TRUNCATE);\n" +
          fixture.last_change));
  ASSERT_NO_FATAL_FAILURE(CopyFile(db, file));
  ASSERT_NO_FATAL_FAILURE(CopyFile(db + "-wal", file + "-wal"));
  if (fixture.keep_index) {
    ASSERT_NO_FATAL_FAILURE(CopyFile(db + "-shm", file + "-shm"));
  }
  sqlite3_close(connection);
  // Beyond its 32-byte header the log holds frames: the last change only.
  EXPECT_GT(testing::ReadFile(file + "-wal").size(), 32u);
}

// Builds the database at `file` and its hot -journal for kHotJournal: in a
// staging directory, the last change runs in a transaction with a page cache
// too small for it, so that changed pages reach the database file before
// the commit, their old content saved in the journal. Both files are copied
// then; the transaction is rolled back in the staging directory only.
void BuildHotJournal(const std::string& file, const Fixture& fixture) {
  testing::TempDir staging;
  const std::string db = staging.File("hot.db");
  ASSERT_NO_FATAL_FAILURE(testing::CreateDatabase(db, fixture.content));
  const std::string committed = testing::ReadFile(db);
  sqlite3* connection = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &connection), SQLITE_OK);
  ASSERT_NO_FATAL_FAILURE(testing::Execute(
      connection, "PRAGMA cache_size = 1;\nBEGIN;\n" + fixture.last_change));
  ASSERT_NO_FATAL_FAILURE(CopyFile(db, file));
  ASSERT_NO_FATAL_FAILURE(CopyFile(db + "-journal", file + "-journal"));
  ASSERT_NO_FATAL_FAILURE(testing::Execute(connection, "ROLLBACK;"));
  sqlite3_close(connection);
  // The database file holds changed pages that only the journal can undo.
  EXPECT_NE(testing::ReadFile(file), committed);
  EXPECT_FALSE(testing::ReadFile(file + "-journal").empty());
}

// Where the fixture builds the database file.
std::string BuiltDatabase(const std::string& root, const Fixture& fixture) {
  return Join(
      root, fixture.link_target.empty() ? kDatabaseFile : fixture.link_target);
}

void MakeParentDirectory(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path();
  ASSERT_EQ(mkdir(parent.c_str(), 0755), 0) << parent;
}

// Moves the built database file away, or replaces it by an empty file, as
// the fixture says.
void SetDatabaseFileAside(const std::string& root, const Fixture& fixture) {
  if (fixture.database_file == DatabaseFile::kKept) return;
  const std::string built = BuiltDatabase(root, fixture);
  const std::string moved = Join(root, kMovedDatabase);
  ASSERT_NO_FATAL_FAILURE(MakeParentDirectory(moved));
  ASSERT_EQ(rename(built.c_str(), moved.c_str()), 0);
  if (fixture.database_file != DatabaseFile::kMovedAway) {
    testing::WriteFile(
        built, fixture.database_file == DatabaseFile::kOneByteLeft ? "S" : "");
    ASSERT_EQ(chmod(built.c_str(), fixture.file_mode), 0);
  }
}

// Makes the database's directory: var/moravex itself, or the fixture's real
// directory with a chain of links to it from var/moravex, relative ones, so
// that the test process finds it too.
void MakeDatabaseDirectory(const std::string& root, const Fixture& fixture) {
  if (fixture.directory_links == 0) {
    ASSERT_EQ(mkdir(Join(root, kDatabaseDirectory).c_str(), 0755), 0);
    return;
  }
  std::filesystem::create_directories(Join(root, fixture.real_directory));
  const std::string var = Join(root, "var");
  const std::string_view below_var =
      std::string_view(fixture.real_directory).substr(4);  // after "var/"
  ASSERT_NO_FATAL_FAILURE(testing::MakeEntries(
      var, testing::LinkChain("moravex", fixture.directory_links, below_var)));
}

// Links the database path to the fixture's link target, through
// kLinkChainDirectory when there are more links than one.
void MakeDatabaseLinks(const std::string& root, const Fixture& fixture) {
  const std::string target = "/usr/local/" + fixture.link_target;
  std::string first = target;
  if (fixture.link_count > 1) {
    const std::string chain = Join(root, kLinkChainDirectory);
    ASSERT_EQ(mkdir(chain.c_str(), 0755), 0);
    ASSERT_NO_FATAL_FAILURE(testing::MakeEntries(
        chain, testing::LinkChain("link", fixture.link_count - 1, target)));
    first = "/usr/local/" + std::string(kLinkChainDirectory) + "/link";
  }
  ASSERT_EQ(symlink(first.c_str(), Join(root, kDatabaseFile).c_str()), 0);
}

void BuildFixture(const std::string& root, const Fixture& fixture) {
  const std::string directory = Join(root, kDatabaseDirectory);
  const std::string file = Join(root, kDatabaseFile);
  if (fixture.place == Place::kNoDirectory) return;
  ASSERT_NO_FATAL_FAILURE(MakeDatabaseDirectory(root, fixture));
  const std::string built = BuiltDatabase(root, fixture);
  if (!fixture.link_target.empty()) {
    ASSERT_NO_FATAL_FAILURE(MakeParentDirectory(built));
    ASSERT_NO_FATAL_FAILURE(MakeDatabaseLinks(root, fixture));
  }
  switch (fixture.place) {
    case Place::kDirectoryAtPath:
      ASSERT_EQ(mkdir(built.c_str(), 0755), 0);
      break;
    case Place::kDatabase:
      ASSERT_NO_FATAL_FAILURE(testing::CreateDatabase(built, fixture.content));
      ASSERT_EQ(chmod(built.c_str(), fixture.file_mode), 0);
      break;
    case Place::kBytes:
      testing::WriteFile(built, fixture.content);
      ASSERT_EQ(chmod(built.c_str(), fixture.file_mode), 0);
      break;
    case Place::kFifo:
      ASSERT_EQ(mkfifo(built.c_str(), fixture.file_mode), 0);
      ASSERT_EQ(chmod(built.c_str(), fixture.file_mode), 0);
      break;
    case Place::kUncheckpointedWal:
      ASSERT_NO_FATAL_FAILURE(BuildUncheckpointedWal(built, fixture));
      ASSERT_EQ(chmod(built.c_str(), fixture.file_mode), 0);
      break;
    case Place::kHotJournal:
      ASSERT_NO_FATAL_FAILURE(BuildHotJournal(built, fixture));
      ASSERT_EQ(chmod(built.c_str(), fixture.file_mode), 0);
      break;
    default:
      break;
  }
  if (fixture.database_bytes != nullptr) {
    testing::WriteFile(built, fixture.database_bytes(testing::ReadFile(built)));
  }
  ASSERT_NO_FATAL_FAILURE(SetDatabaseFileAside(root, fixture));
  if (!fixture.fifo_suffix.empty()) {
    const std::string fifo = file + fixture.fifo_suffix;
    ASSERT_EQ(mkfifo(fifo.c_str(), kFifoMode), 0);
    ASSERT_EQ(chmod(fifo.c_str(), kFifoMode), 0);
  }
  if (!fixture.directory_suffix.empty()) {
    ASSERT_EQ(mkdir((file + fixture.directory_suffix).c_str(), 0755), 0);
  }
  ASSERT_EQ(chmod(directory.c_str(), fixture.directory_mode), 0);
}

// Holds an exclusive lock on a rollback-journal database through a
// connection of the test process, until it is released or destroyed.
class LockHolder {
 public:
  LockHolder(const std::string& path, Lock lock) {
    EXPECT_EQ(
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db_);
    if (lock == Lock::kReleasedAfter1500Ms) {
      releaser_ = std::thread([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        Release();
      });
    }
  }
  ~LockHolder() {
    if (releaser_.joinable()) {
      releaser_.join();
    } else {
      Release();
    }
    EXPECT_EQ(release_result_, SQLITE_OK);
    sqlite3_close(db_);
  }

 private:
  void Release() {
    release_result_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }

  sqlite3* db_ = nullptr;
  int release_result_ = SQLITE_OK;
  std::thread releaser_;
};

// How long after its `max_seconds` a run that has not ended is killed: it
// fails its case then, rather than stalling the suite.
constexpr double kKillAfterSeconds = 3;

RunResult RunWithLock(const std::string& root, const ExportCase& c) {
  std::optional<LockHolder> lock;
  if (c.lock != Lock::kNone) lock.emplace(Join(root, kDatabaseFile), c.lock);
  return RunTool(root, c.run, c.max_seconds + kKillAfterSeconds);
}

// Two texts byte for byte; on a difference, where it starts and the bytes
// around it, escaped, rather than the whole (possibly huge) texts.
::testing::AssertionResult SameBytes(std::string_view actual,
                                     std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() &&
         actual[at] == expected[at]) {
    ++at;
  }
  const size_t from = at > 80 ? at - 80 : 0;
  const auto window = [&](std::string_view text) {
    return ::testing::PrintToString(std::string(text.substr(from, 200)));
  };
  return ::testing::AssertionFailure()
         << "lengths " << actual.size() << " (actual) and " << expected.size()
         << " (expected), first difference at byte " << at
         << "\n  actual from byte " << from << ": " << window(actual)
         << "\n  expected from byte " << from << ": " << window(expected);
}

// A refused namespace skips the case outside CI and fails it under CI.
void SkipOrFailUnlessStarted(const RunResult& result) {
  if (result.started) return;
  if (result.namespace_refused && !UnderCi()) {
    GTEST_SKIP() << "no private mount namespace here: " << result.failure;
  }
  FAIL() << result.failure;
}

void ExpectStdout(const ExportCase& c, const RunResult& result) {
  if (c.expected_stdout == nullptr) return;
  std::string masked = MaskVolatileFields(result.out);
  const std::string slow = SlowStatementEntry(c.rows_if_slow);
  if (c.rows_if_slow >= 0 && masked.starts_with(slow)) {
    masked.erase(0, slow.size());
  }
  EXPECT_TRUE(SameBytes(masked, c.expected_stdout()));
  if (c.check_json != nullptr) {
    const size_t last_line_feed = result.out.rfind('\n');
    c.check_json(std::string_view(result.out)
                     .substr(last_line_feed == std::string::npos
                                 ? 0
                                 : last_line_feed + 1));
  }
}

// Everything below the root is as before, but for a database file that the
// run was to create and the companion files that it may leave.
void ExpectFilesUnchanged(const ExportCase& c, const std::string& root,
                          const TreeSnapshot& before) {
  TreeSnapshot after = SnapshotTree(root);
  const std::string database(kDatabaseFile);
  if (c.created_mode != 0) {
    const auto created = after.find(database);
    ASSERT_NE(created, after.end()) << "the database file was not created";
    EXPECT_FALSE(created->second.is_directory);
    EXPECT_EQ(OctalMode(created->second.mode), OctalMode(c.created_mode));
    EXPECT_EQ(created->second.content.size(), 0u);
    after.erase(created);
  }
  for (const std::string& suffix : c.companion_suffixes) {
    after.erase(database + suffix);
  }
  EXPECT_TRUE(before == after) << DescribeChanges(before, after);
}

// Puts the database file that the fixture moved away back in its place and
// runs the tool again: its output shows what the journal or log beside the
// file kept through the first run.
void ExpectDataKeptWhenPutBack(const std::string& root, const ExportCase& c) {
  ASSERT_EQ(rename(Join(root, kMovedDatabase).c_str(),
                   BuiltDatabase(root, c.fixture).c_str()),
            0);
  const RunResult again =
      RunTool(root, c.run, c.max_seconds + kKillAfterSeconds);
  ASSERT_TRUE(again.started) << again.failure;
  EXPECT_EQ(again.signal, 0);
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_EQ(again.err, "");
  EXPECT_TRUE(
      SameBytes(MaskVolatileFields(again.out), c.stdout_after_restore()));
}

class ExportRunTest : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportRunTest, Run) {
  const ExportCase& c = GetParam();
  if (c.needs_address_space_limit && kUnderAddressSanitizer) {
    GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  }
  ASSERT_FALSE(OpenCallPosition().empty());
  ASSERT_FALSE(ReadCallPosition().empty());
  Sandbox sandbox;
  const std::string& root = sandbox.root();
  ASSERT_NO_FATAL_FAILURE(BuildFixture(root, c.fixture));
  const TreeSnapshot before = SnapshotTree(root);

  const RunResult result = RunWithLock(root, c);
  SkipOrFailUnlessStarted(result);
  if (!result.started) return;

  EXPECT_EQ(result.failure, "");
  if (c.signal != 0) {
    EXPECT_EQ(result.signal, c.signal) << "exit status " << result.exit_status;
  } else {
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, c.exit_status);
  }
  EXPECT_TRUE(result.err.starts_with(c.stderr_prefix)) << result.err;
  if (c.stderr_prefix.empty()) {
    EXPECT_EQ(result.err, "");
  }
  ExpectStdout(c, result);
  EXPECT_GE(result.seconds, c.min_seconds);
  EXPECT_LE(result.seconds, c.max_seconds);
  ExpectFilesUnchanged(c, root, before);
  if (c.stdout_after_restore != nullptr) {
    ASSERT_NO_FATAL_FAILURE(ExpectDataKeptWhenPutBack(root, c));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportRunTest,
                         ::testing::ValuesIn(ExportCases()),
                         [](const ::testing::TestParamInfo<ExportCase>& info) {
                           return info.param.name;
                         });

// The entries name the run's own open and read calls, which stand on two
// different lines of the tool's main source file.
TEST(ExportRunSourceTest, OpenAndReadCallsAreFoundOnDifferentLines) {
  EXPECT_TRUE(OpenCallPosition().starts_with("quillotrax/main.cpp:"));
  EXPECT_TRUE(ReadCallPosition().starts_with("quillotrax/main.cpp:"));
  EXPECT_NE(OpenCallPosition(), ReadCallPosition());
}

}  // namespace
}  // namespace quillotrax::e2e
