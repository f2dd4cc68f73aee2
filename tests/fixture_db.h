// Helpers of the in-process tests: temporary directories and fixture
// databases built from a few SQL lines.
#ifndef QUILLOTRAX_TESTS_FIXTURE_DB_H_
#define QUILLOTRAX_TESTS_FIXTURE_DB_H_

#include <string>
#include <string_view>

#include "src/client_database.h"

namespace quillotrax::testing {

// A fresh directory under $TMPDIR (or /tmp), removed with all it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const {
    return path_ + "/" + std::string(name);
  }

 private:
  std::string path_;
};

// Creates (or opens) the database at `path` and runs `sql` on it; a failing
// statement fails the test with SQLite's message.
void CreateDatabase(const std::string& path, std::string_view sql);

// Runs `sql` on the open connection `db`; a failing statement fails the test
// with SQLite's message.
void Execute(sqlite3* db, std::string_view sql);

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Writes `content` to `path`, replacing the file.
void WriteFile(const std::string& path, std::string_view content);

// Closes the connection of a handle (the tool itself never does).
void CloseDatabase(const ClientDatabase& database);

// Sends descriptor 1 to a temporary file while it lives, so that tests can
// read what the tool wrote to standard output in-process.
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // Everything written to descriptor 1 since the capture began.
  std::string Text() const;

 private:
  TempDir dir_;
  int saved_stdout_ = -1;
};

}  // namespace quillotrax::testing

#endif  // QUILLOTRAX_TESTS_FIXTURE_DB_H_
