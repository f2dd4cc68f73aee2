// Runs the open against a SQLite library that says it is not thread-safe:
// this test program defines its own sqlite3_threadsafe, which the tool's
// call binds to instead of the library's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "src/client_database.h"
#include "tests/fixture_db.h"
#include "tests/masked_entries.h"

extern "C" int sqlite3_threadsafe(void) { return 0; }

namespace quillotrax {
namespace {

TEST(ClientDatabaseThreadsafeTest, RefusesBeforeTouchingTheFile) {
  testing::TempDir dir;
  const std::string path = dir.File("backup_server.db");
  testing::StdoutCapture capture;
  const Result<ClientDatabase> opened =
      OpenClientDatabase(path, SourcePosition{"quillotrax/main.cpp", 7});
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().text(),
            "sqlite library was not compiled for thread-safe operation");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(testing::MaskVolatileFields(capture.Text()),
            testing::MaskedOpenFailureEntry(
                "quillotrax/main.cpp:7",
                "sqlite library was not compiled for thread-safe operation"));
}

}  // namespace
}  // namespace quillotrax
