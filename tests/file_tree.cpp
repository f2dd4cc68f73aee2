/*
 * Builds small trees of directories, files, symbolic links and FIFOs on disk for tests, and
 * snapshots directories so tests can compare them. MakeEntries creates each entry with a single
 * POSIX call and records a gtest failure naming the path when one fails, without stopping. Tree
 * owns a TempDir, builds its entries on construction and keeps them so ExpectDataKept can reread
 * the files later.
 */
#include "tests/file_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace quillotrax::testing {

void MakeEntries(const std::string& dir,
                 const std::vector<TreeEntry>& entries) {
  // Entries are made in order and mkdir makes one level only, so a directory must come before
  // anything listed inside it.
  for (const TreeEntry& entry : entries) {
    const std::string path = dir + "/" + entry.name;
    const std::string& content = entry.content;
    switch (entry.kind) {
      case TreeEntry::kDirectory:
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
        break;
      case TreeEntry::kFile:
        WriteFile(path, content);
        break;
      case TreeEntry::kLink:
        // The target is stored as given, so a relative target resolves against the link's own
        // directory.
        EXPECT_EQ(symlink(content.c_str(), path.c_str()), 0) << path;
        break;
      case TreeEntry::kFifo:
        EXPECT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
        break;
    }
  }
}

// Members are initialized in declaration order, dir_ first, so the directory exists when
// canonical() resolves it; canonical() throws if it does not.
Tree::Tree(std::vector<TreeEntry> entries)
    : entries_(std::move(entries)),
      real_(std::filesystem::canonical(dir_.path())) {
  MakeEntries(dir_.path(), entries_);
}

void Tree::ExpectDataKept() const {
  for (const TreeEntry& entry : entries_) {
    // Only files with data are compared; directories, links, FIFOs and empty files are skipped.
    if (entry.kind != TreeEntry::kFile || entry.content.empty()) continue;
    EXPECT_EQ(ReadFile(dir_.File(entry.name)), entry.content) << entry.name;
  }
}

// For example, ("d/a.db", 3, "t") gives d/a.db -> a.db-1, d/a.db-1 -> a.db-2, d/a.db-2 -> t. Entry
// names keep the directory of `first`, targets are bare names, and `links` of 1 or less gives the
// single link `first` -> `target`.
std::vector<TreeEntry> LinkChain(std::string_view first, int links,
                                 std::string_view target) {
  // The links between lie beside `first`, named after it: "name-1", ...
  const size_t slash = first.rfind('/');
  const std::string base(
      first.substr(slash == std::string_view::npos ? 0 : slash + 1));
  std::vector<TreeEntry> chain;
  std::string name(first);
  for (int i = 1; i < links; ++i) {
    const std::string next = base + "-" + std::to_string(i);
    chain.push_back({TreeEntry::kLink, name, next});
    name = std::string(first) + "-" + std::to_string(i);
  }
  chain.push_back({TreeEntry::kLink, name, std::string(target)});
  return chain;
}

std::map<std::string, std::pair<mode_t, off_t>> ListTree(
    const std::string& root) {
  std::map<std::string, std::pair<mode_t, off_t>> listing;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root)) {
    struct stat info;
    // lstat, so a link is listed as itself and not as its target; an entry that cannot be stat'ed
    // is left out.
    if (lstat(entry.path().c_str(), &info) != 0) continue;
    listing[entry.path().string()] = {info.st_mode, info.st_size};
  }
  return listing;
}

std::string WithDirectory(std::string_view text, const std::string& dir) {
  std::string out(text);
  // Searches again from the start after each replacement; 5 is the length of "<dir>".
  for (size_t at; (at = out.find("<dir>")) != std::string::npos;) {
    out.replace(at, 5, dir);
  }
  return out;
}

}  // namespace quillotrax::testing
