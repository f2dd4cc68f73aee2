#include "src/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "tests/utf8_check.h"

namespace quillotrax {
namespace {

using testing::AppendUtf8;
using testing::WellFormedUtf8Length;

// The library's decoder and the tests' independent reader agree on `bytes`
// from `pos` on: the same length, and the same code point where a sequence
// begins.
::testing::AssertionResult AgreesWithTheChecker(std::string_view bytes,
                                                size_t pos) {
  char32_t want_code_point = U'?';
  const size_t want = WellFormedUtf8Length(bytes, pos, &want_code_point);
  const Utf8Char got = DecodeUtf8(bytes, pos);
  if (static_cast<size_t>(got.length) != want ||
      (want > 0 && got.code_point != want_code_point)) {
    return ::testing::AssertionFailure()
           << "at " << pos << " of " << ::testing::PrintToString(bytes)
           << ": length " << got.length << ", code point "
           << static_cast<uint32_t>(got.code_point) << "; the checker gives "
           << want << ", " << static_cast<uint32_t>(want_code_point);
  }
  return ::testing::AssertionSuccess();
}

// Every lead byte with every second byte, then for each sequence that they
// begin, every byte in each later place, and each of them cut short.
TEST(DecodeUtf8Test, AgreesWithTheCheckerOnEveryLeadAndFollowingByte) {
  for (int lead = 0; lead < 256; ++lead) {
    for (int second = 0; second < 256; ++second) {
      const std::string bytes = {static_cast<char>(lead),
                                 static_cast<char>(second), '\x80', '\x80'};
      ASSERT_TRUE(AgreesWithTheChecker(bytes, 0));
      ASSERT_TRUE(AgreesWithTheChecker(bytes.substr(0, 1), 0));
      ASSERT_TRUE(AgreesWithTheChecker(bytes.substr(0, 2), 0));
      ASSERT_TRUE(AgreesWithTheChecker(bytes.substr(0, 3), 0));
      // The same bytes behind others: the position counts, not the start.
      ASSERT_TRUE(AgreesWithTheChecker("ab" + bytes, 2));
      for (size_t place = 2; place < 4; ++place) {
        for (int later = 0; later < 256; ++later) {
          std::string changed = bytes;
          changed[place] = static_cast<char>(later);
          ASSERT_TRUE(AgreesWithTheChecker(changed, 0));
        }
      }
    }
  }
}

// Every scalar value reads back as itself, in the length of its encoding;
// each encoding cut short begins no sequence.
TEST(DecodeUtf8Test, EveryScalarValueReadsBackAsItself) {
  for (uint32_t value = 0; value <= 0x10FFFF; ++value) {
    if (value == 0xD800) value = 0xE000;
    std::string bytes;
    AppendUtf8(value, bytes);
    const Utf8Char got = DecodeUtf8(bytes, 0);
    ASSERT_EQ(static_cast<size_t>(got.length), bytes.size()) << value;
    ASSERT_EQ(static_cast<uint32_t>(got.code_point), value);
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      ASSERT_EQ(DecodeUtf8(bytes.substr(0, cut), 0).length, 0) << value;
    }
  }
}

}  // namespace
}  // namespace quillotrax
