#include "src/text_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillotrax {
namespace {

using namespace std::string_view_literals;

// The i-th of a series of texts of lengths 1 to 1000 whose bytes depend on
// i, so that a text overwritten by a later one shows.
std::string SeriesText(size_t i) {
  std::string text(1 + (i * 7919) % 1000, '\0');
  for (size_t j = 0; j < text.size(); ++j) {
    text[j] = static_cast<char>((i * 31 + j) % 256);
  }
  return text;
}

TEST(TextStoreTest, CopiesStayValidAndUnchangedAcrossBlocksAndMoves) {
  TextStore texts;
  std::vector<std::string_view> views;
  size_t total = 0;
  // About 5 MiB: the copies span several blocks.
  for (size_t i = 0; i < 10'000; ++i) {
    const std::string text = SeriesText(i);
    views.push_back(texts.Copy(text));
    total += text.size();
    // A view of a copy, not of the input.
    ASSERT_NE(views.back().data(), text.data());
  }
  EXPECT_GT(total, 4 * TextStore::kBlockBytes);
  EXPECT_EQ(texts.bytes(), total);

  TextStore moved(std::move(texts));
  TextStore assigned;
  assigned.Copy("dropped with the assignment");
  assigned = std::move(moved);
  // Copies made after the moves land beside the old ones, overwriting none.
  for (size_t i = 10'000; i < 12'000; ++i) {
    views.push_back(assigned.Copy(SeriesText(i)));
  }
  for (size_t i = 0; i < views.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(views[i], SeriesText(i));
  }
}

TEST(TextStoreTest, MovedFromStoreIsEmptyAndUsable) {
  TextStore texts;
  const std::string_view kept = texts.Copy("abc");
  TextStore moved(std::move(texts));
  EXPECT_EQ(texts.bytes(), 0u);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(texts.Copy("xyz"), "xyz");
  EXPECT_EQ(moved.bytes(), 3u);
  EXPECT_EQ(kept, "abc");
}

TEST(TextStoreTest, TextsAroundAndBeyondTheBlockSize) {
  const size_t sizes[] = {
      TextStore::kLongestShared,  TextStore::kLongestShared + 1,
      TextStore::kBlockBytes - 1, TextStore::kBlockBytes,
      TextStore::kBlockBytes + 1, 3 * TextStore::kBlockBytes + 5,
  };
  TextStore texts;
  std::vector<std::pair<std::string_view, std::string>> kept;
  for (size_t size : sizes) {
    std::string text(size, static_cast<char>('a' + kept.size()));
    text.front() = '<', text.back() = '>';
    // Small texts before and after each large one share the blocks.
    const std::string small = "s" + std::to_string(size);
    kept.emplace_back(texts.Copy(small), small);
    kept.emplace_back(texts.Copy(text), text);
    kept.emplace_back(texts.Copy(small), small);
  }
  for (const auto& [view, text] : kept) {
    SCOPED_TRACE(text.size());
    EXPECT_EQ(view, text);
  }
}

TEST(TextStoreTest, EmptyTextsTakeNoRoom) {
  TextStore texts;
  EXPECT_EQ(texts.Copy(""), "");
  EXPECT_EQ(texts.Copy(std::string_view()), "");
  EXPECT_EQ(texts.Generate(8, [](char* p) { return p; }), "");
  EXPECT_EQ(texts.bytes(), 0u);
  const std::string_view a = texts.Copy("a");
  EXPECT_EQ(texts.Copy(""), "");
  const std::string_view b = texts.Copy("b");
  EXPECT_EQ(a, "a");
  EXPECT_EQ(b, "b");
  EXPECT_EQ(texts.bytes(), 2u);
}

TEST(TextStoreTest, ZeroBytesAreKept) {
  const std::string_view cases[] = {"\0"sv, "a\0b\0"sv, "\0\0\0\xff"sv,
                                    "\xff\0"sv};
  TextStore texts;
  for (std::string_view text : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    const std::string_view copy = texts.Copy(text);
    EXPECT_EQ(copy.size(), text.size());
    EXPECT_EQ(copy, text);
  }
}

TEST(TextStoreTest, GeneratedTextsKeepWhatWasWritten) {
  TextStore texts;
  std::vector<std::pair<std::string_view, std::string>> kept;
  for (int64_t v : {int64_t{0}, int64_t{-42}, int64_t{1} << 62}) {
    // More room than used: only the written bytes are kept, and the next
    // text follows right behind them.
    const std::string_view text = texts.Generate(
        64, [v](char* p) { return std::to_chars(p, p + 64, v).ptr; });
    kept.emplace_back(text, std::to_string(v));
    kept.emplace_back(texts.Copy("|"), "|");
  }
  // Larger than a quarter block: a block of its own.
  const size_t large = TextStore::kLongestShared + 10;
  const std::string_view text = texts.Generate(
      large, [&](char* p) { return std::fill_n(p, large - 3, 'g'); });
  kept.emplace_back(text, std::string(large - 3, 'g'));
  kept.emplace_back(texts.Copy("after"), "after");
  for (const auto& [view, want] : kept) {
    SCOPED_TRACE(want.size());
    EXPECT_EQ(view, want);
  }
  EXPECT_EQ(kept[0].first.data() + kept[0].first.size(), kept[1].first.data());
  EXPECT_EQ(texts.bytes(), 1 + 1 + 3 + 1 + 19 + 1 + (large - 3) + 5);
}

}  // namespace
}  // namespace quillotrax
