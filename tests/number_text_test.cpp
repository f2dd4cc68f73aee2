/*
 * Tests ParseInteger and the double formatting of number_text against fixed cases and seeded
 * random round trips. The integer cases cover signs, leading zeros, the int64 limits and rejected
 * forms. They also cover which error wins when a text both overflows and holds a bad byte.
 * FloatText and PutFloatText must give the same text. PutWithinTheRoom checks that PutFloatText
 * writes no more than kLongestFloatText bytes. A random sweep checks that each finite double reads
 * back bit for bit and takes its form by magnitude.
 */
#include "src/number_text.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace quillotrax {
namespace {

using std::string_view_literals::operator""sv;

constexpr int64_t kMinInt64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxInt64 = std::numeric_limits<int64_t>::max();

// ---- ParseInteger -----------------------------------------------------------

TEST(ParseIntegerTest, Reads) {
  // Long runs of leading zeros must not count toward the range, and "-0" and "+0" both read as 0.
  const struct {
    std::string_view text;
    int64_t want;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"+42", 42},
      {"0042", 42},
      {"-42", -42},
      {"-0", 0},
      {"+0", 0},
      {"9223372036854775807", kMaxInt64},
      {"-9223372036854775808", kMinInt64},
      {"+9223372036854775807", kMaxInt64},
      {"0000000000000000000000000009223372036854775807", kMaxInt64},
      {"-00000000000000000000000000001", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<int64_t> result = ParseInteger(c.text);
    // ASSERT leaves the whole test at the first failure, so value() is never read from a failed
    // result.
    ASSERT_TRUE(result.ok()) << result.error().text();
    EXPECT_EQ(result.value(), c.want);
  }
}

TEST(ParseIntegerTest, Fails) {
  const struct {
    std::string_view text;
    std::string_view want;
  } cases[] = {
      {"", "invalid syntax"},
      {"+", "invalid syntax"},
      {"-", "invalid syntax"},
      {" 42", "invalid syntax"},
      {"42 ", "invalid syntax"},
      {"4 2", "invalid syntax"},
      {"1_000", "invalid syntax"},
      {"0x2A", "invalid syntax"},
      {"42.0", "invalid syntax"},
      {"1e3", "invalid syntax"},
      {"--1", "invalid syntax"},
      {"+-1", "invalid syntax"},
      {"-+1", "invalid syntax"},
      {"1-", "invalid syntax"},
      {"4a", "invalid syntax"},
      {"4\0"
       "2"sv,
       "invalid syntax"},
      {"\xd9\xa4", "invalid syntax"},      // ARABIC-INDIC DIGIT FOUR
      {"\xef\xbc\x94", "invalid syntax"},  // FULLWIDTH DIGIT FOUR
      {"9223372036854775808", "value out of range"},
      {"-9223372036854775809", "value out of range"},
      {"18446744073709551615", "value out of range"},
      {"18446744073709551616", "value out of range"},
      {"-99999999999999999999999", "value out of range"},
      // Which comes first decides: the magnitude passes 2^64 - 1 before the
      // letter is read, or the letter comes while it still fits.
      {"99999999999999999999a", "value out of range"},
      {"18446744073709551616a", "value out of range"},
      {"18446744073709551615a", "invalid syntax"},
      {"1a99999999999999999999", "invalid syntax"},
  };
  for (const auto& c : cases) {
    // PrintToString escapes the embedded NUL and the non-ASCII bytes in the trace.
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const Result<int64_t> result = ParseInteger(c.text);
    ASSERT_FALSE(result.ok()) << result.value();
    EXPECT_EQ(result.error().text(), c.want);
  }
}

TEST(ParseIntegerTest, ReadsEveryDecimalTextBack) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    // The arithmetic shift keeps the sign: a shift of 0 gives values near the int64 limits, and
    // shifts near 63 give only 0 or -1, so every text width gets tested.
    const int64_t value = static_cast<int64_t>(random()) >> (i % 64);
    // 24 bytes hold the longest int64 text, the 20 characters of the minimum with its sign.
    char text[24];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    const Result<int64_t> result =
        ParseInteger(std::string_view(text, end - text));
    ASSERT_TRUE(result.ok()) << std::string_view(text, end - text);
    ASSERT_EQ(result.value(), value);
  }
}

// ---- FloatText --------------------------------------------------------------

// What PutFloatText writes into a room of kLongestFloatText bytes, with a
// check that the guard behind the room stays untouched.
std::string PutWithinTheRoom(double value) {
  // The guard bytes after the room are filled with a marker and must still hold it afterwards.
  // This catches writes past kLongestFloatText even when the returned end lies inside the room.
  constexpr size_t kGuardBytes = 16;
  constexpr char kUntouched = '\x5A';
  std::array<char, kLongestFloatText + kGuardBytes> buffer;
  buffer.fill(kUntouched);
  char* end = PutFloatText(value, buffer.data());
  EXPECT_EQ(std::string_view(buffer.data() + kLongestFloatText, kGuardBytes),
            std::string(kGuardBytes, kUntouched));
  // An end beyond the room is reported, and an empty text returned so the case fails without
  // reading past the buffer.
  if (end - buffer.data() > static_cast<ptrdiff_t>(kLongestFloatText)) {
    ADD_FAILURE() << "wrote past the room";
    return "";
  }
  return std::string(buffer.data(), end);
}

TEST(FloatTextTest, Texts) {
  // The cases span the switch between plain and exponent form around 1e-4 and 1e6, shortest
  // round-trip digits, signed zero, and infinities. They also include NaN of either sign, which
  // prints plain NaN.
  const struct {
    double value;
    std::string_view want;
  } cases[] = {
      {2.5, "2.5"},
      {-2.5, "-2.5"},
      {100, "100"},
      {999999, "999999"},
      {999999.5, "999999.5"},
      {1000000, "1e+06"},
      {1234567, "1.234567e+06"},
      {123456.7, "123456.7"},
      {12345.678, "12345.678"},
      {0.0001, "0.0001"},
      {0.00015, "0.00015"},
      {0.00012345, "0.00012345"},
      {0.00001, "1e-05"},
      {0.000099999, "9.9999e-05"},
      {-0.00000015, "-1.5e-07"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3, "0.3333333333333333"},
      {42, "42"},
      {1e100, "1e+100"},
      {1e21, "1e+21"},
      {123456789012.0, "1.23456789012e+11"},
      {9223372036854775808.0, "9.223372036854776e+18"},
      {9007199254740992.0, "9.007199254740992e+15"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      // The longest texts of each form.
      {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
      {-2.2250738585072014e-308, "-2.2250738585072014e-308"},
      {-0.00012345678901234567, "-0.00012345678901234567"},
      {-123456.78901234567, "-123456.78901234567"},
      {0.0, "0"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    // Both entry points must agree on every case.
    EXPECT_EQ(FloatText(c.value), c.want);
    EXPECT_EQ(PutWithinTheRoom(c.value), c.want);
  }
}

// Every finite double reads back exactly from its text, which fits the room,
// and the text has the exponent form exactly when the decimal exponent is
// below -4 or 6 and up.
TEST(FloatTextTest, ReadsBackAndChoosesItsForm) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 200000; ++i) {
    uint64_t bits = random();
    if (i % 2 == 0) {  // also plenty of values of ordinary magnitude
      // Keeps sign and mantissa and sets the biased exponent to 1003 + bits % 45, that is 2^-20 to
      // 2^24, which spans both form switches at 1e-4 and 1e6.
      bits = (bits & 0x800FFFFFFFFFFFFF) | ((1023 - 20 + bits % 45) << 52);
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // Random exponent bits can give infinities and NaNs, which have no exact read-back; the masked
    // half never does.
    if (!std::isfinite(value)) continue;
    const std::string text = PutWithinTheRoom(value);
    double back = 0;
    const auto parsed =
        std::from_chars(text.data(), text.data() + text.size(), back);
    // from_chars must consume the whole text, so no stray characters may follow the number.
    ASSERT_EQ(parsed.ptr, text.data() + text.size()) << text;
    // memcmp compares bits, so -0 must come back as -0, which == would not tell from 0.
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    const double magnitude = std::fabs(value);
    // Zero is plain; otherwise 0.0001 <= |v| < 1e6 means a decimal exponent from -4 to 5.
    const bool plain = value == 0 || (magnitude >= 0.0001 && magnitude < 1e6);
    ASSERT_EQ(text.find('e') == std::string::npos, plain) << text;
  }
}

}  // namespace
}  // namespace quillotrax
