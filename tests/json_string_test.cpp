#include "src/json_string.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "src/block_text.h"
#include "tests/json_check.h"
#include "tests/random_text.h"
#include "tests/record_copies.h"
#include "tests/utf8_check.h"

namespace quillotrax {
namespace {

using namespace std::string_literals;
using testing::JsonValue;
using testing::ParseCompactJson;
using testing::RandomText;
using testing::ReplaceIllFormedUtf8;

std::string Json(std::string_view text) {
  std::string out;
  AppendJsonString(text, out);
  return out;
}

struct StringCase {
  std::string input;
  std::string want;
};

void ExpectStringCases(const std::vector<StringCase>& cases) {
  for (const StringCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    EXPECT_EQ(Json(c.input), c.want);
  }
}

TEST(AppendJsonStringTest, EscapesAsciiByTheTable) {
  ExpectStringCases({
      {"", R"("")"},
      {"office-pc 1.0", R"("office-pc 1.0")"},
      {"\"", R"("\"")"},
      {"\\", R"("\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"\0"s, R"("\u0000")"},
      {"a\0b\0"s, R"("a\u0000b\u0000")"},
      {"\x01\x07\x0B\x0E\x1B\x1F", R"("\u0001\u0007\u000b\u000e\u001b\u001f")"},
      {"<script>", R"("\u003cscript\u003e")"},
      {"&", R"("\u0026")"},
      {"a/b'c", R"("a/b'c")"},
      {"\x7F", "\"\x7F\""},
      {" ~!#$%()*+,-.:;=?@[]^_`{|}", R"(" ~!#$%()*+,-.:;=?@[]^_`{|}")"},
      {"x\"<\\>&\ty", R"("x\"\u003c\\\u003e\u0026\ty")"},
  });
}

TEST(AppendJsonStringTest, CopiesWellFormedUtf8) {
  ExpectStringCases({
      {"\xC3\xA9", "\"\xC3\xA9\""},
      {"\xE2\x82\xAC", "\"\xE2\x82\xAC\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"\xE2\x80\xA7", "\"\xE2\x80\xA7\""},          // U+2027
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},          // U+FFFD itself
      {"\xC2\x80\xC2\x9F", "\"\xC2\x80\xC2\x9F\""},  // U+0080, U+009F
      {"\xEF\xBB\xBF", "\"\xEF\xBB\xBF\""},          // U+FEFF
      {"\xE0\xA0\x80", "\"\xE0\xA0\x80\""},          // U+0800
      // U+D7FF and U+E000, on either side of the surrogates
      {"\xED\x9F\xBF\xEE\x80\x80", "\"\xED\x9F\xBF\xEE\x80\x80\""},
      {"\xF0\x90\x80\x80", "\"\xF0\x90\x80\x80\""},  // U+10000
      {"\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},  // U+10FFFF
      {"\xE2\x80\xA8", R"("\u2028")"},
      {"\xE2\x80\xA9", R"("\u2029")"},
      {"a\xE2\x80\xA8\xC3\xA9\xE2\x80\xA9z", "\"a\\u2028\xC3\xA9\\u2029z\""},
  });
}

TEST(AppendJsonStringTest, ReplacesEachByteWhereNoSequenceBegins) {
  ExpectStringCases({
      {"\xFF", R"("\ufffd")"},
      {"\x80", R"("\ufffd")"},
      {"\xBF\x80", R"("\ufffd\ufffd")"},
      {"\xC0\xAF", R"("\ufffd\ufffd")"},  // overlong "/"
      {"\xC1\xBF", R"("\ufffd\ufffd")"},
      {"\xE0\x80\xAF", R"("\ufffd\ufffd\ufffd")"},  // overlong, three bytes
      {"\xF0\x80\x80\xAF", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},  // surrogate U+D800
      {"\xED\xBF\xBF", R"("\ufffd\ufffd\ufffd")"},  // surrogate U+DFFF
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // above U+10FFFF
      {"\xF5\x80\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"\xE2\x82", R"("\ufffd\ufffd")"},  // cut short by the end
      {"\xC3", R"("\ufffd")"},
      {"\xF0\x9F\x98", R"("\ufffd\ufffd\ufffd")"},
      {"\xE2\x82\x41", R"("\ufffd\ufffdA")"},
      {"\xF0\x9F\x98\x41", R"("\ufffd\ufffd\ufffdA")"},
      {"\xE2\xC3\xA9", "\"\\ufffd\xC3\xA9\""},  // the next byte begins anew
      {"\xC3\xC3\xA9", "\"\\ufffd\xC3\xA9\""},
      {"\xE2\xE2\x80\xA8", R"("\ufffd\u2028")"},
      {"\xE2\x80\xA8\x80", R"("\u2028\ufffd")"},
      {"a\xFF<\x80\"", R"("a\ufffd\u003c\ufffd\"")"},
  });
}

TEST(AppendJsonStringTest, AppendsBehindWhatTheStringHolds) {
  std::string out = "ab";
  AppendJsonString("c<", out);
  EXPECT_EQ(out, R"(ab"c\u003c")");
  AppendJsonString(std::string_view(), out);
  EXPECT_EQ(out, R"(ab"c\u003c""")");
}

// Runs of plain bytes are copied 16 at a time; a byte that needs a look of
// its own must be found at any offset in such a run, in the first 16 bytes,
// the next 16 and the short rest behind them.
TEST(AppendJsonStringTest, EachByteAtEachOffsetOfAPlainRun) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string alone = Json(std::string(1, static_cast<char>(byte)));
    const std::string inner = alone.substr(1, alone.size() - 2);
    for (size_t offset = 0; offset < 40; ++offset) {
      SCOPED_TRACE(::testing::Message() << "byte " << byte << " at " << offset);
      const std::string before(offset, 'a'), after(40 - offset, 'b');
      EXPECT_EQ(Json(before + static_cast<char>(byte) + after),
                '"' + before + inner + after + '"');
    }
  }
}

// Long texts are written piece by piece; sequences and escapes that straddle
// a piece's end must come out as anywhere else.
TEST(AppendJsonStringTest, LongTextsGiveTheSameBytesAsTheirParts) {
  struct Case {
    std::string unit;
    std::string want;
  } cases[] = {
      // 13 bytes, so that piece ends fall at every offset of the unit.
      {"ab\xC3\xA9<\xF0\x9F\x98\x80\xFF\xE2\x80\xA8",
       "ab\xC3\xA9\\u003c\xF0\x9F\x98\x80\\ufffd\\u2028"},
      {"x", "x"},
      {"\x01", R"(\u0001)"},  // the largest growth: six bytes for each
      {"\xFF", R"(\ufffd)"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.unit));
    std::string text, want = "\"";
    for (int i = 0; i < 50'000; ++i) text += c.unit, want += c.want;
    want += '"';
    EXPECT_EQ(Json(text), want);
  }
}

// Around the ends of the 16 KiB pieces that long texts are written in, the
// last bytes of a text must be written once, and whole.
TEST(AppendJsonStringTest, TextsOfEveryLengthAroundPieceEnds) {
  const StringCase tails[] = {
      {"<", R"(\u003c)"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xFF\xE2\x80\xA8", R"(\ufffd\u2028)"},
  };
  for (size_t end : {size_t{16 * 1024}, size_t{32 * 1024}}) {
    for (size_t length = end - 8; length <= end + 8; ++length) {
      for (const StringCase& tail : tails) {
        SCOPED_TRACE(::testing::Message()
                     << length << " bytes and "
                     << ::testing::PrintToString(tail.input));
        const std::string plain(length, 'x');
        EXPECT_EQ(Json(plain + tail.input), '"' + plain + tail.want + '"');
      }
    }
  }
}

// What every encoded text must be: a valid JSON string that reads back as
// the input with broken bytes replaced, with no line break, no < > & and no
// U+2028 or U+2029 left in it.
void ExpectSoundEncoding(std::string_view text) {
  const std::string json = Json(text);
  std::string error;
  const std::optional<JsonValue> value = ParseCompactJson(json, &error);
  ASSERT_TRUE(value.has_value()) << error << ": " << json;
  ASSERT_EQ(value->kind, JsonValue::Kind::kString) << json;
  EXPECT_EQ(value->text, ReplaceIllFormedUtf8(text));
  EXPECT_EQ(json.find_first_of("\n\r<>&"), std::string::npos);
  EXPECT_EQ(json.find("\xE2\x80\xA8"), std::string::npos);
  EXPECT_EQ(json.find("\xE2\x80\xA9"), std::string::npos);
}

TEST(AppendJsonStringTest, EveryByteGivesValidJsonThatReadsBack) {
  std::string all_bytes;
  for (int byte = 0; byte < 256; ++byte) all_bytes += static_cast<char>(byte);
  ExpectSoundEncoding(all_bytes);
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    ExpectSoundEncoding(std::string(1, static_cast<char>(byte)));
  }
}

TEST(AppendJsonStringTest, RandomTextsGiveValidJsonThatReadsBack) {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<size_t> length(0, 24);
  for (int i = 0; i < 20'000; ++i) {
    const std::string text = RandomText(random, length(random));
    SCOPED_TRACE(::testing::PrintToString(text));
    ExpectSoundEncoding(text);
    if (::testing::Test::HasFailure()) break;
  }
}

// ---------------------------------------------------------------------------
// The writers into the encoder's own memory give the bytes that
// AppendJsonString gives.

// Texts among them at the largest growth, broken sequences and runs of plain
// bytes around the 16 bytes that are scanned at once.
std::vector<std::string> TextsForEveryWriter() {
  std::mt19937 random(5);
  std::vector<std::string> texts = {"",
                                    "office-pc",
                                    std::string(1, '\x01'),
                                    std::string(100, '\x01'),
                                    std::string(17, '\xFF'),
                                    "\xF0\x9F\x98",
                                    "x\xE2\x80\xA8"};
  for (size_t length : {1, 15, 16, 17, 31, 300}) {
    texts.push_back(RandomText(random, length));
  }
  return texts;
}

// Writes `texts` one after another with PutJsonString into the room that
// EscapedTextRoom gives for them, and checks the bytes and that the guard
// behind the room stays untouched.
void ExpectPutWithinItsRoom(const std::vector<std::string>& texts) {
  constexpr size_t kGuardBytes = 64;
  constexpr char kUntouched = '\x5A';
  size_t text_bytes = 0;
  std::string want;
  for (const std::string& text : texts) {
    text_bytes += text.size();
    AppendJsonString(text, want);
  }
  const size_t room = 2 * texts.size() + EscapedTextRoom(text_bytes);
  std::vector<char> buffer(room + kGuardBytes, kUntouched);
  char* end = buffer.data();
  for (const std::string& text : texts) end = PutJsonString(text, end);
  EXPECT_EQ(std::string_view(buffer.data(), end - buffer.data()), want);
  EXPECT_EQ(std::string_view(buffer.data() + room, kGuardBytes),
            std::string(kGuardBytes, kUntouched));
}

TEST(PutJsonStringTest, SameBytesWithinTheRoomOfItsTexts) {
  const std::vector<std::string> texts = TextsForEveryWriter();
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    ExpectPutWithinItsRoom({text});
  }
  ExpectPutWithinItsRoom(texts);
}

TEST(AppendJsonStringTest, BlockTextGetsTheSameBytes) {
  std::vector<std::string> texts = TextsForEveryWriter();
  // Long enough to be written in several pieces.
  texts.push_back(std::string(40'000, '\x01'));
  std::string unit_run;
  for (int i = 0; i < 10'000; ++i) {
    unit_run += "ab\xC3\xA9<\xF0\x9F\x98\x80\xFF";
  }
  texts.push_back(unit_run);
  BlockText text;
  text.Append("ab");
  std::string want = "ab";
  for (const std::string& one : texts) {
    AppendJsonString(one, text);
    AppendJsonString(one, want);
  }
  EXPECT_EQ(testing::TextOf(text), want);
}

}  // namespace
}  // namespace quillotrax
