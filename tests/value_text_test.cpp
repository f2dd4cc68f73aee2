/*
 * Checks the value helpers. ParseInteger reads a signed decimal int64 or fails with "invalid
 * syntax" or "value out of range". FloatText gives the shortest text that reads back, in plain or
 * exponent form. The two time renderings are checked as well, and QuoteText escapes arbitrary
 * bytes inside double quotes. Fixed tables pin exact texts. Seeded random loops check properties
 * over many inputs: integers and finite doubles read back exactly, and quoted output is
 * well-formed UTF-8 made only of printable characters. The tests check ok() on each Result before
 * they read value() or error().
 */
#include "src/value_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "src/point_in_time.h"
#include "src/printable.h"
#include "src/utf8.h"

namespace quillotrax {
namespace {

using std::string_view_literals::operator""sv;

// The int64 extremes: the boundary values for the integer parser and the seconds field of the time
// cases.
constexpr int64_t kMinInt64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxInt64 = std::numeric_limits<int64_t>::max();

// ---- ParseInteger -----------------------------------------------------------

TEST(ParseIntegerTest, Reads) {
  const struct {
    std::string_view text;
    // The accepted forms are one optional sign, any number of leading zeros and ASCII digits only;
    // "-0" and "+0" both give 0.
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
    // An assertion, so value() is not read after a failure; the error text is printed instead.
    ASSERT_TRUE(result.ok()) << result.error().text();
    EXPECT_EQ(result.value(), c.want);
  }
}

TEST(ParseIntegerTest, Fails) {
  const struct {
    std::string_view text;
    // Only two error texts occur. A magnitude past 2^64 - 1 is caught while digits are read, and a
    // value that fits 64 bits but not int64, like 9223372036854775808, is refused afterwards.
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
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const Result<int64_t> result = ParseInteger(c.text);
    // If parsing succeeds by mistake, the value it read is printed.
    ASSERT_FALSE(result.ok()) << result.value();
    EXPECT_EQ(result.error().text(), c.want);
  }
}

TEST(ParseIntegerTest, ReadsEveryDecimalTextBack) {
  // A fixed seed makes every run draw the same 100000 values.
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    // As an arithmetic right shift this keeps the sign, so magnitudes of both signs from 64 bits
    // down to none appear; at i % 64 == 63 the value is 0 or -1.
    const int64_t value = static_cast<int64_t>(random()) >> (i % 64);
    // 24 bytes hold the longest int64 text, the 20 characters of "-9223372036854775808"; to_chars
    // writes no terminator, and ptr marks the end.
    char text[24];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    const Result<int64_t> result =
        ParseInteger(std::string_view(text, end - text));
    ASSERT_TRUE(result.ok()) << std::string_view(text, end - text);
    ASSERT_EQ(result.value(), value);
  }
}

// ---- FloatText --------------------------------------------------------------

TEST(FloatTextTest, Texts) {
  const struct {
    double value;
    // The expected text is the shortest one that reads back. The plain form is used for a decimal
    // exponent from -4 to 5, so 999999.5 stays plain and 1000000 becomes 1e+06. The exponent has a
    // sign and at least two digits. Infinity carries a sign, NaN never does, and -0 keeps its
    // minus.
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
      {0.0, "0"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(FloatText(c.value), c.want);
  }
}

// Every finite double reads back exactly from its text, and the text has the
// exponent form exactly when the decimal exponent is below -4 or 6 and up.
TEST(FloatTextTest, ReadsBackAndChoosesItsForm) {
  // A fixed seed makes the 200000 bit patterns the same on every run.
  std::mt19937_64 random(11);
  for (int i = 0; i < 200000; ++i) {
    uint64_t bits = random();
    if (i % 2 == 0) {  // also plenty of values of ordinary magnitude
      // The mask keeps the sign and mantissa and clears the exponent field, which is then set from
      // 1003 to 1047. That gives magnitudes from 2^-20, about 9.5e-7, to below 2^25, about 3.4e7,
      // which straddle both switch points, 1e-4 and 1e6.
      bits = (bits & 0x800FFFFFFFFFFFFF) | ((1023 - 20 + bits % 45) << 52);
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // An all-ones exponent field gives infinity or NaN, which have no exact read-back to check.
    if (!std::isfinite(value)) continue;
    const std::string text = FloatText(value);
    double back = 0;
    const auto parsed =
        std::from_chars(text.data(), text.data() + text.size(), back);
    // from_chars must consume the whole text, so no stray character follows the number.
    ASSERT_EQ(parsed.ptr, text.data() + text.size()) << text;
    // The bits are compared, not the values, so a text that loses the sign of -0 fails where ==
    // would pass.
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    const double magnitude = std::fabs(value);
    // Zero of either sign prints "0" or "-0", so it counts as plain although its magnitude is
    // below 1e-4.
    const bool plain = value == 0 || (magnitude >= 0.0001 && magnitude < 1e6);
    ASSERT_EQ(text.find('e') == std::string::npos, plain) << text;
  }
}

// ---- TimestampText and TimeText ---------------------------------------------

TEST(TimeTextsTest, Texts) {
  const struct {
    PointInTime point;
    std::string_view timestamp;  // TimestampText
    // The same table as in the time text tests; the seconds, nanoseconds and offset render to both
    // forms.
    std::string_view long_form;  // TimeText
  } cases[] = {
      {{1714557600, 0, 0},
       "2024-05-01T10:00:00Z",
       "2024-05-01 10:00:00 +0000 UTC"},
      {{1714557600, 250'000'000, 7200},
       "2024-05-01T12:00:00.25+02:00",
       "2024-05-01 12:00:00.25 +0200 +0200"},
      {{1714557600, 1, -19800},
       "2024-05-01T04:30:00.000000001-05:30",
       "2024-05-01 04:30:00.000000001 -0530 -0530"},
      {kZeroPointInTime, "0001-01-01T00:00:00Z",
       "0001-01-01 00:00:00 +0000 UTC"},
      {{0, 0, 0}, "1970-01-01T00:00:00Z", "1970-01-01 00:00:00 +0000 UTC"},
      {{-2, 500'000'000, 0},
       "1969-12-31T23:59:58.5Z",
       "1969-12-31 23:59:58.5 +0000 UTC"},
      {{253402300800, 999'999'999, 0},
       "10000-01-01T00:00:00.999999999Z",
       "10000-01-01 00:00:00.999999999 +0000 UTC"},
      {{253402300799, 0, 1},  // one second of offset carries into year 10000
       "10000-01-01T00:00:00+00:00",
       "10000-01-01 00:00:00 +0000 +0000"},
      {{327416976550, 0, 0},
       "12345-06-07T08:09:10Z",
       "12345-06-07 08:09:10 +0000 UTC"},
      {{-62319844800, 0, 0},
       "-0005-03-01T12:00:00Z",
       "-0005-03-01 12:00:00 +0000 UTC"},
      {{-62162035201, 0, 0},
       "0000-02-29T23:59:59Z",
       "0000-02-29 23:59:59 +0000 UTC"},
      {{-62167219201, 0, 0},
       "-0001-12-31T23:59:59Z",
       "-0001-12-31 23:59:59 +0000 UTC"},
      {{-377736739200, 0, 0},
       "-10000-01-01T00:00:00Z",
       "-10000-01-01 00:00:00 +0000 UTC"},
      {{1704164645, 0, 362340},  // +99:99
       "2024-01-06T07:43:05+100:39",
       "2024-01-06 07:43:05 +10039 +10039"},
      {{1704164645, 120'000, -362340},
       "2023-12-28T22:25:05.00012-100:39",
       "2023-12-28 22:25:05.00012 -10039 -10039"},
      {{0, 0, 3661},  // the offset's second is dropped from its text
       "1970-01-01T01:01:01+01:01",
       "1970-01-01 01:01:01 +0101 +0101"},
      {{0, 0, -45},
       "1969-12-31T23:59:15-00:00",
       "1969-12-31 23:59:15 -0000 -0000"},
      {{kMaxInt64, 0, 0},
       "292277026596-12-04T15:30:07Z",
       "292277026596-12-04 15:30:07 +0000 UTC"},
      {{kMaxInt64, 999'999'999, 362340},
       "292277026596-12-08T20:09:07.999999999+100:39",
       "292277026596-12-08 20:09:07.999999999 +10039 +10039"},
      {{kMinInt64, 0, 0},
       "-292277022657-01-27T08:29:52Z",
       "-292277022657-01-27 08:29:52 +0000 UTC"},
      {{kMinInt64, 0, -362340},
       "-292277022657-01-23T03:50:52-100:39",
       "-292277022657-01-23 03:50:52 -10039 -10039"},
      // The largest and smallest integers read as milliseconds.
      {{9223372036854775, 807'000'000, 0},
       "292278994-08-17T07:12:55.807Z",
       "292278994-08-17 07:12:55.807 +0000 UTC"},
      {{-9223372036854776, 192'000'000, 0},
       "-292275055-05-16T16:47:04.192Z",
       "-292275055-05-16 16:47:04.192 +0000 UTC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timestamp);
    EXPECT_EQ(TimestampText(c.point), c.timestamp);
    EXPECT_EQ(TimeText(c.point), c.long_form);
    // The room that callers make for the text holds it, the longest too.
    char room[kLongestTimestampText + 1];
    // The sentinel past the room must stay untouched, even for the int64 extremes with an offset.
    room[kLongestTimestampText] = '!';
    const char* end = PutTimestampText(c.point, room);
    EXPECT_EQ(std::string_view(room, end - room), c.timestamp);
    EXPECT_EQ(room[kLongestTimestampText], '!');
    // The long form is held to the same bound for every case.
    EXPECT_LE(c.long_form.size(), kLongestTimestampText);
  }
}

// ---- QuoteText --------------------------------------------------------------

TEST(QuoteTextTest, Texts) {
  const struct {
    std::string_view text;
    std::string_view want;
  } cases[] = {
      {"", R"("")"},
      {"bytes_used_files", R"("bytes_used_files")"},
      {"12 GB", R"("12 GB")"},
      {"a\"b\\c\td\0e\xff"sv, R"("a\"b\\c\td\x00e\xff")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"\x01\x1b\x1f\x7f", R"("\x01\x1b\x1f\x7f")"},
      {" ~", R"(" ~")"},
      // Not printable: no-break space, a C1 control, soft hyphen, zero width
      // space, line separator, ideographic space, byte order mark.
      {"a\u00a0b", R"("a\u00a0b")"},
      {"\u0085\u00ad\u200b\u2028\u3000\ufeff",
       R"("\u0085\u00ad\u200b\u2028\u3000\ufeff")"},
      // Letters, marks and numbers of several scripts stay as they are.
      {"Zürich Ελληνικά Русский 日本語 한국어 עברית العربية हिन्दी ٤٢",
       R"("Zürich Ελληνικά Русский 日本語 한국어 עברית العربية हिन्दी ٤٢")"},
      {"€ © ¿ « » — ∑", R"("€ © ¿ « » — ∑")"},
      // Emoji stay, also with a variation selector; a zero width joiner does
      // not.
      {"\U0001F600 \u2764\ufe0f", "\"\U0001F600 \u2764\ufe0f\""},
      {"\U0001F469\u200d\U0001F4BB", "\"\U0001F469\\u200d\U0001F4BB\""},
      // New in Unicode 15.0: a symbol and a CJK ideograph of extension H.
      {"\U0001FAF8\U00031350", "\"\U0001FAF8\U00031350\""},
      // Unassigned, private use, a noncharacter, a format tag.
      {"\u0378", R"("\u0378")"},
      {"\U0001FAF9", R"("\U0001faf9")"},
      {"\ue000\U000F0000", R"("\ue000\U000f0000")"},
      {"\U0010FFFF", R"("\U0010ffff")"},
      {"\U000E0001", R"("\U000e0001")"},
      // Bytes that begin no well-formed character, each on its own.
      {"\x80", R"("\x80")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},                  // overlong "/"
      {"\xe0\x80\xaf", R"("\xe0\x80\xaf")"},          // overlong "/"
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},          // surrogate U+D800
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // above U+10FFFF
      {"\xf5\xfe", R"("\xf5\xfe")"},
      {"\xe2\x82", R"("\xe2\x82")"},  // truncated at the end
      {"\xe2\x82"
       "A\xe2\x82\xac",
       R"("\xe2\x82A€")"},  // truncated, then A €
      {"\xff\xc3\xa9", R"("\xffé")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    // The whole quoted text is compared, quotes included, so the escape spelling and hex case must
    // match exactly.
    EXPECT_EQ(QuoteText(c.text), c.want);
  }
}

// Whatever the bytes, the quoted text is well-formed UTF-8 made only of
// printable characters.
TEST(QuoteTextTest, AnyBytesGivePrintableText) {
  std::mt19937 random(3);
  for (int i = 0; i < 20000; ++i) {
    // The text is 0 to 15 bytes long; an empty text must give just the two quotes.
    std::string text(random() % 16, '\0');
    for (char& byte : text) {
      // Mostly lead and continuation bytes, so that sequences of every kind
      // form.
      byte = static_cast<char>(random() % 4 == 0 ? random() % 0x80
                                                 : 0x80 + random() % 0x80);
    }
    const std::string quoted = QuoteText(text);
    for (size_t pos = 0; pos < quoted.size();) {
      const Utf8Char c = DecodeUtf8(quoted, pos);
      // A length of 0 means no well-formed sequence begins at pos, so the output would not be
      // valid UTF-8.
      ASSERT_GT(c.length, 0) << testing::PrintToString(quoted);
      // The escapes are ASCII, so only a character left unescaped can fail this check.
      ASSERT_TRUE(IsPrintable(c.code_point)) << testing::PrintToString(quoted);
      pos += c.length;
    }
  }
}

// Long runs of unchanged characters between escapes come out whole.
TEST(QuoteTextTest, LongText) {
  std::string text;
  std::string want = "\"";
  // Each piece is seven two-byte Greek letters and a newline, 15 bytes. The 1000 pieces make 15000
  // bytes, whose runs must each come out whole and in order between the \n escapes.
  for (int i = 0; i < 1000; ++i) {
    text += "κείμενο\n";
    want += "κείμενο\\n";
  }
  want += '"';
  EXPECT_EQ(QuoteText(text), want);
}

}  // namespace
}  // namespace quillotrax
