#include "src/quoted_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include "src/printable.h"
#include "src/utf8.h"

namespace quillotrax {
namespace {

using std::string_view_literals::operator""sv;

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
    EXPECT_EQ(QuoteText(c.text), c.want);
  }
}

// Whatever the bytes, the quoted text is well-formed UTF-8 made only of
// printable characters.
TEST(QuoteTextTest, AnyBytesGivePrintableText) {
  std::mt19937 random(3);
  for (int i = 0; i < 20000; ++i) {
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
      ASSERT_GT(c.length, 0) << testing::PrintToString(quoted);
      ASSERT_TRUE(IsPrintable(c.code_point)) << testing::PrintToString(quoted);
      pos += c.length;
    }
  }
}

// Long runs of unchanged characters between escapes come out whole.
TEST(QuoteTextTest, LongText) {
  std::string text;
  std::string want = "\"";
  for (int i = 0; i < 1000; ++i) {
    text += "κείμενο\n";
    want += "κείμενο\\n";
  }
  want += '"';
  EXPECT_EQ(QuoteText(text), want);
}

}  // namespace
}  // namespace quillotrax
