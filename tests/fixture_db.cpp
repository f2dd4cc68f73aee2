/*
 * Test helpers for temporary directories, SQLite databases, whole-file reads and writes, and
 * capturing standard output. TempDir makes a fresh directory under TMPDIR, or /tmp when that is
 * unset or empty, and removes it with everything below it when destroyed. StdoutCapture points
 * file descriptor 1 at a file in its own TempDir until it is destroyed.
 */
#include "tests/fixture_db.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillotrax::testing {

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
      "/quillotrax-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in `pattern` in place, so path_ takes the name it actually made.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void CreateDatabase(const std::string& path, std::string_view sql) {
  sqlite3* db = nullptr;
  // ASSERT returns from this void function on failure, so Execute never runs on a database that
  // did not open.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
  Execute(db, sql);
  sqlite3_close(db);
}

void Execute(sqlite3* db, std::string_view sql) {
  char* message = nullptr;
  const std::string text(sql);
  const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message);
  // The message is copied before sqlite3_free releases it, so the assertion below can still print
  // it.
  const std::string error = message != nullptr ? message : "";
  sqlite3_free(message);
  ASSERT_EQ(rc, SQLITE_OK) << error << "\nin: " << sql;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Truncates any existing file and writes the bytes unchanged, zero bytes included.
void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void CloseDatabase(const ClientDatabase& database) {
  sqlite3_close_v2(database.connection());
}

StdoutCapture::StdoutCapture() {
  // The original descriptor is kept so the destructor can put it back over descriptor 1.
  saved_stdout_ = dup(STDOUT_FILENO);
  const int file =
      open(dir_.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (saved_stdout_ < 0 || file < 0) ADD_FAILURE() << "cannot capture stdout";
  // After dup2, descriptor 1 refers to the file on its own, so the extra descriptor can be closed.
  dup2(file, STDOUT_FILENO);
  close(file);
}

StdoutCapture::~StdoutCapture() {
  dup2(saved_stdout_, STDOUT_FILENO);
  close(saved_stdout_);
}

// Reads whatever has reached the file so far, so it can be called while the capture is still
// active.
std::string StdoutCapture::Text() const {
  return ReadFile(dir_.File("stdout"));
}

}  // namespace quillotrax::testing
