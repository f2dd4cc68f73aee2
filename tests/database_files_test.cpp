#include "src/database_files.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "tests/file_tree.h"

namespace quillotrax {
namespace {

using testing::LinkChain;
using testing::Tree;
using testing::TreeEntry;
using testing::WithDirectory;
using enum TreeEntry::Kind;

// `a` followed by the entries of `b`.
std::vector<TreeEntry> Concat(std::vector<TreeEntry> a,
                              const std::vector<TreeEntry>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Paths resolved as SQLite resolves them: links followed, "." and ".."
// applied element by element, missing elements kept.
TEST(ResolveDatabasePathTest, ResolvesAsSqliteNamesTheFiles) {
  struct Case {
    std::string description;
    std::vector<TreeEntry> entries;
    std::string path;  // below the directory
    std::string want;  // with "<dir>" for the directory
  } cases[] = {
      {"no link", {}, "server.db", "<dir>/server.db"},
      {"\".\" and \"..\"",
       {{kDirectory, "a"}, {kDirectory, "a/b"}},
       "a/./b/../server.db",
       "<dir>/a/server.db"},
      {"\"..\" after a missing element drops it",
       {},
       "missing/../server.db",
       "<dir>/server.db"},
      {"a relative target is taken from the link's directory",
       {{kDirectory, "links"},
        {kDirectory, "data"},
        {kLink, "links/server.db", "../data/moved.db"}},
       "links/server.db",
       "<dir>/data/moved.db"},
      {"a linked directory",
       {{kDirectory, "data"}, {kLink, "via", "data"}},
       "via/server.db",
       "<dir>/data/server.db"},
      {"40 links, the most that are followed",
       LinkChain("server.db", 40, "target.db"), "server.db", "<dir>/target.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const Tree tree(c.entries);
    const Result<std::string> resolved =
        ResolveDatabasePath(tree.real() + "/" + c.path);
    ASSERT_TRUE(resolved.ok()) << resolved.error().text();
    EXPECT_EQ(resolved.value(), WithDirectory(c.want, tree.real()));
  }
}

// A path that cannot be resolved fails the open with the error of the call
// that failed, before SQLite is asked to follow links further than the look
// went. The tool's own path is absolute; any other is refused.
TEST(ResolveDatabasePathTest, FailsWithTheErrorOfTheElement) {
  constexpr std::string_view kTooManyLinks =
      "unable to open database file: too many levels of symbolic links";
  struct Case {
    std::string description;
    std::vector<TreeEntry> entries;
    std::string path;  // below the directory
    std::string_view want;
    int system_errno;
  } cases[] = {
      {"41 links", LinkChain("server.db", 41, "target.db"), "server.db",
       kTooManyLinks, ELOOP},
      {"a loop of two links",
       {{kLink, "a.db", "b.db"}, {kLink, "b.db", "a.db"}},
       "a.db",
       kTooManyLinks,
       ELOOP},
      {"20 links to the directory and 21 to the file",
       Concat(Concat({{kDirectory, "data"}}, LinkChain("dir", 20, "data")),
              LinkChain("data/server.db", 21, "target.db")),
       "dir/server.db", kTooManyLinks, ELOOP},
      {"a file where a directory must be",
       {{kFile, "plain", "text"}},
       "plain/server.db",
       "unable to open database file: not a directory",
       ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const Tree tree(c.entries);
    const Result<std::string> resolved =
        ResolveDatabasePath(tree.real() + "/" + c.path);
    ASSERT_FALSE(resolved.ok()) << resolved.value();
    EXPECT_EQ(resolved.error().text(), c.want);
    EXPECT_EQ(resolved.error().primary_code(), SQLITE_CANTOPEN);
    EXPECT_EQ(resolved.error().system_errno(), c.system_errno);
  }
  for (const std::string_view path : {"", "backup_server.db", "./x.db"}) {
    SCOPED_TRACE(path);
    const Result<std::string> resolved = ResolveDatabasePath(path);
    ASSERT_FALSE(resolved.ok()) << resolved.value();
    EXPECT_EQ(resolved.error().text(),
              "unable to open database file: invalid argument");
  }
}

// What refuses the open and what does not, at the edges: SQLite takes a file
// of 1 byte for empty, and of 2 bytes for a database; a log that is a
// directory it fails to delete, after it has created a missing database, but
// an empty database it does not touch, and a link it deletes. Refusals of
// the open as a whole, with nothing changed, are in client_database_test.
TEST(CheckDatabaseFilesTest, RefusesWhatSqliteWouldDestroyOrFailOnOnly) {
  struct Case {
    std::string description;
    std::vector<TreeEntry> entries;
    std::string want;  // after "unable to open database file: "; "" for none
  } cases[] = {
      {"1 byte, log with data",
       {{kFile, "server.db", "x"}, {kFile, "server.db-wal", "frames"}},
       "<dir>/server.db is empty but <dir>/server.db-wal holds data"},
      {"1 byte, journal with data",
       {{kFile, "server.db", "x"}, {kFile, "server.db-journal", "pages"}},
       "<dir>/server.db is empty but <dir>/server.db-journal holds data"},
      {"2 bytes, log with data",
       {{kFile, "server.db", "xy"}, {kFile, "server.db-wal", "frames"}},
       ""},
      {"missing, log is a directory",
       {{kDirectory, "server.db-wal"}},
       "<dir>/server.db is missing but <dir>/server.db-wal is a directory"},
      {"empty, log is a directory",
       {{kFile, "server.db", ""}, {kDirectory, "server.db-wal"}},
       ""},
      {"missing, log is a link to a directory",
       {{kDirectory, "data"}, {kLink, "server.db-wal", "data"}},
       ""},
      {"missing, journal is a directory",
       {{kDirectory, "server.db-journal"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const Tree tree(c.entries);
    const std::optional<Error> refused =
        CheckDatabaseFiles(tree.real() + "/server.db");
    if (c.want.empty()) {
      EXPECT_FALSE(refused) << refused->text();
      continue;
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(
        refused->text(),
        WithDirectory("unable to open database file: " + c.want, tree.real()));
  }
}

}  // namespace
}  // namespace quillotrax
