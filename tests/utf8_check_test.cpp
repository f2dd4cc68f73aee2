#include "tests/utf8_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quillotrax::testing {
namespace {

using namespace std::string_literals;

// The well-formed sequences as ranges of bytes, written out as RFC 3629 lists
// them: a second way to the same set, so that the reader is checked against
// something other than its own arithmetic.
struct SequenceRanges {
  unsigned char lead_low, lead_high, second_low, second_high;
  size_t length;
};
constexpr SequenceRanges kWellFormed[] = {
    {0x00, 0x7F, 0, 0, 1},       {0xC2, 0xDF, 0x80, 0xBF, 2},
    {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4},
    {0xF4, 0xF4, 0x80, 0x8F, 4},
};

// The length of the sequence that `lead` and `second` begin, with every byte
// after them a continuation byte; 0 when they begin none.
size_t LengthByRanges(unsigned char lead, unsigned char second) {
  for (const SequenceRanges& r : kWellFormed) {
    if (lead < r.lead_low || lead > r.lead_high) continue;
    if (r.length == 1) return 1;
    return second >= r.second_low && second <= r.second_high ? r.length : 0;
  }
  return 0;
}

// Every lead byte with every second byte, then for each sequence that they
// begin, every byte in each later place.
TEST(WellFormedUtf8LengthTest, AgreesWithTheTableOfSequences) {
  for (int lead = 0; lead < 256; ++lead) {
    for (int second = 0; second < 256; ++second) {
      std::string bytes = {static_cast<char>(lead), static_cast<char>(second),
                           '\x80', '\x80'};
      const size_t want = LengthByRanges(lead, second);
      char32_t code_point = U'?';
      ASSERT_EQ(WellFormedUtf8Length(bytes, 0, &code_point), want)
          << lead << " " << second;
      if (want < 3) continue;
      for (size_t place = 2; place < want; ++place) {
        for (int later = 0; later < 256; ++later) {
          std::string changed = bytes;
          changed[place] = static_cast<char>(later);
          const bool continuation = later >= 0x80 && later <= 0xBF;
          ASSERT_EQ(WellFormedUtf8Length(changed, 0, &code_point),
                    continuation ? want : 0)
              << lead << " " << second << " " << later << " at " << place;
        }
      }
    }
  }
}

// Every scalar value is written in the fewest bytes its range allows and
// read back as itself; each sequence cut short is refused.
TEST(WellFormedUtf8LengthTest, EveryScalarValueReadsBackAsItself) {
  for (uint32_t value = 0; value <= 0x10FFFF; ++value) {
    if (value == 0xD800) value = 0xE000;
    std::string bytes;
    AppendUtf8(value, bytes);
    const size_t want = value < 0x80      ? 1
                        : value < 0x800   ? 2
                        : value < 0x10000 ? 3
                                          : 4;
    ASSERT_EQ(bytes.size(), want) << value;
    char32_t code_point = U'?';
    ASSERT_EQ(WellFormedUtf8Length(bytes, 0, &code_point), want) << value;
    ASSERT_EQ(static_cast<uint32_t>(code_point), value);
    if (want > 1) {
      code_point = U'?';
      ASSERT_EQ(WellFormedUtf8Length(bytes.substr(0, want - 1), 0, &code_point),
                0u)
          << value;
      ASSERT_EQ(code_point, U'?') << value;  // untouched
    }
  }
}

TEST(IsWellFormedUtf8Test, WholeTexts) {
  const struct {
    std::string text;
    bool want;
  } cases[] = {
      {"", true},
      {"a\0b"s, true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"\xC3\xA9\xE2\x82", false},  // cut short at the end
      {"\xE2\x82\xC3\xA9", false},
      {"ab\x80", false},
      {"\xED\xA0\x80\xED\xB0\x80", false},  // a surrogate pair in UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(IsWellFormedUtf8(c.text), c.want);
  }
}

TEST(ReplaceIllFormedUtf8Test, ReplacesEachByteWhereNoSequenceBegins) {
  const struct {
    std::string text;
    std::string want;
    size_t want_replaced;
  } cases[] = {
      {"", "", 0},
      {"a\0\x7F"s, "a\0\x7F"s, 0},
      {"\xF0\x9F\x98\x80\xEF\xBF\xBD", "\xF0\x9F\x98\x80\xEF\xBF\xBD", 0},
      {"\xFF", "\xEF\xBF\xBD", 1},
      {"a\xC0\xAFz", "a\xEF\xBF\xBD\xEF\xBF\xBDz", 2},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},
      {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD", 2},
      // The scan goes on at the very next byte, which may begin anew.
      {"\xE2\x82\x41", "\xEF\xBF\xBD\xEF\xBF\xBD\x41", 2},
      {"\xE2\xC3\xA9", "\xEF\xBF\xBD\xC3\xA9", 1},
      {"\xF0\x9F\x98\xF0\x9F\x98\x80",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x9F\x98\x80", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    size_t replaced = 99;
    EXPECT_EQ(ReplaceIllFormedUtf8(c.text, &replaced), c.want);
    EXPECT_EQ(replaced, c.want_replaced);
    EXPECT_EQ(ReplaceIllFormedUtf8(c.text), c.want);
  }
}

}  // namespace
}  // namespace quillotrax::testing
