#include "src/block_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "tests/record_copies.h"

namespace quillotrax {
namespace {

using testing::TextOf;

// Bytes that tell their position apart, so that a piece out of place shows.
std::string Numbered(size_t n, size_t seed) {
  std::string text(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    text[i] = static_cast<char>((i * 131 + seed * 7) % 251);
  }
  return text;
}

TEST(BlockTextTest, AppendedBytesComeBackInOrderAcrossBlocks) {
  std::mt19937 random(11);
  std::uniform_int_distribution<size_t> length(0, 9000);
  BlockText text;
  std::string want;
  for (size_t i = 0; want.size() < (size_t{24} << 20); ++i) {
    // Now and then a piece as large as one Room() may be.
    const size_t n = i % 97 == 0 ? BlockText::kLargestRoom : length(random);
    const std::string piece = Numbered(n, i);
    text.Append(piece);
    want += piece;
  }
  const auto pieces = text.Pieces();
  EXPECT_GT(pieces.size(), 5u);
  for (const std::string_view piece : pieces) EXPECT_FALSE(piece.empty());
  EXPECT_EQ(text.size(), want.size());
  EXPECT_TRUE(TextOf(text) == want);
}

TEST(BlockTextTest, OnlyAdvancedBytesArePartOfTheText) {
  BlockText text;
  EXPECT_TRUE(text.Pieces().empty());
  EXPECT_EQ(text.size(), 0u);
  char* p = text.Room(100);
  std::fill_n(p, 100, 'x');  // room written but not claimed
  EXPECT_EQ(text.size(), 0u);
  p = text.Room(10);
  p[0] = 'a';
  p[1] = 'b';
  text.Advance(p + 2);
  text.Append("");
  text.Append("cd");
  EXPECT_EQ(TextOf(text), "abcd");
}

// What was written stays where it was written while the text grows.
TEST(BlockTextTest, WrittenBytesNeverMove) {
  BlockText text;
  text.Append("first");
  const char* first = text.Pieces().front().data();
  const std::string filler = Numbered(BlockText::kLargestRoom, 3);
  for (int i = 0; i < 40; ++i) text.Append(filler);
  EXPECT_EQ(text.Pieces().front().data(), first);
  EXPECT_EQ(std::string_view(first, 5), "first");
}

TEST(BlockTextTest, MovingTakesTheBlocksAlong) {
  BlockText text;
  const std::string bytes = Numbered(300'000, 5);
  text.Append(bytes);
  const char* start = text.Pieces().front().data();
  BlockText moved(std::move(text));
  EXPECT_EQ(text.size(), 0u);
  EXPECT_EQ(moved.Pieces().front().data(), start);
  EXPECT_EQ(TextOf(moved), bytes);
  BlockText assigned;
  assigned.Append("replaced");
  assigned = std::move(moved);
  EXPECT_EQ(TextOf(assigned), bytes);
  moved.Append("again");  // a moved-from text is empty and usable
  EXPECT_EQ(TextOf(moved), "again");
}

}  // namespace
}  // namespace quillotrax
