// Small trees of files, links and FIFOs built in a temporary directory for
// a test case, and listings that show whether anything below a directory
// was created, removed or changed.
#ifndef QUILLOTRAX_TESTS_FILE_TREE_H_
#define QUILLOTRAX_TESTS_FILE_TREE_H_

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/fixture_db.h"

namespace quillotrax::testing {

// One entry of a small tree built for a case, below its directory.
struct TreeEntry {
  enum Kind { kDirectory, kFile, kLink, kFifo } kind;
  std::string name;
  std::string content = {};  // a file's bytes, or a link's target
};

// A chain of `links` symbolic links that begins at `first` and ends in
// `target`, taken from the directory of `first`, where every link lies:
// "d/a.db" -> "a.db-1", "d/a.db-1" -> "a.db-2", ..., -> `target`.
std::vector<TreeEntry> LinkChain(std::string_view first, int links,
                                 std::string_view target);

// Makes `entries` below the directory `dir`, in their order.
void MakeEntries(const std::string& dir, const std::vector<TreeEntry>& entries);

// A fresh directory holding `entries`, made in their order.
class Tree {
 public:
  explicit Tree(std::vector<TreeEntry> entries);

  const TempDir& dir() const { return dir_; }
  // The directory with its own symbolic links resolved, as errors name it.
  const std::string& real() const { return real_; }

  // Every file that held data still holds the same bytes.
  void ExpectDataKept() const;

 private:
  TempDir dir_;
  std::vector<TreeEntry> entries_;
  std::string real_;
};

// Every entry below a directory, links not followed: its type and mode, and
// its size.
std::map<std::string, std::pair<mode_t, off_t>> ListTree(
    const std::string& root);

// `text` with every "<dir>" replaced by `dir`.
std::string WithDirectory(std::string_view text, const std::string& dir);

}  // namespace quillotrax::testing

#endif  // QUILLOTRAX_TESTS_FILE_TREE_H_
