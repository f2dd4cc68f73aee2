#include "fuzz/quoted_text_reference.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tests/utf8_check.h"

namespace quillotrax::fuzzing {
namespace {

using testing::AppendUtf8;
using testing::IsWellFormedUtf8;
using testing::WellFormedUtf8Length;

// Characters that are certainly not printable: controls, separators and
// blanks other than U+0020, format characters, private use and
// noncharacters. A sample, not the whole set.
bool CertainlyNotPrintable(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x1680 ||
         (c >= 0x0600 && c <= 0x0605) || c == 0x061C || c == 0x06DD ||
         c == 0x070F || c == 0x180E || (c >= 0x2000 && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) ||
         c == 0x3000 || (c >= 0xE000 && c <= 0xF8FF) ||
         (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB) || (c & 0xFFFE) == 0xFFFE ||
         c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F) || c >= 0xF0000;
}

// Characters that are certainly printable: ASCII graphics, Latin-1 and
// Latin Extended-A letters and signs, Greek and Cyrillic capitals and
// lower-case letters, Hiragana, Hangul syllables, CJK ideographs, emoticons.
// A sample, not the whole set.
bool CertainlyPrintable(char32_t c) {
  return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0x17F && c != 0xAD) ||
         (c >= 0x391 && c <= 0x3A1) || (c >= 0x410 && c <= 0x44F) ||
         (c >= 0x3041 && c <= 0x3096) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1F600 && c <= 0x1F64F);
}

// Reads `count` lower-case hexadecimal digits at `quoted[*pos]`.
uint32_t ReadHex(std::string_view quoted, size_t* pos, int count) {
  FUZZ_CHECK(quoted.size() - *pos >= static_cast<size_t>(count));
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    const char c = quoted[(*pos)++];
    FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return value;
}

// The short escapes: each letter of kShortEscapeLetters, after a backslash,
// stands for the byte at the same place in kShortEscapeBytes.
constexpr std::string_view kShortEscapeLetters = "abfnrtv\"\\";
constexpr std::string_view kShortEscapeBytes = "\a\b\f\n\r\t\v\"\\";

// Reads one escape after its backslash at `quoted[*pos]` onto `text`. A byte
// 0x80 or above written as \xHH is noted in `lone_bytes`, its position in
// `text`, to be checked against the whole text once it is complete.
void ReadEscape(std::string_view quoted, size_t* pos, std::string* text,
                std::vector<size_t>* lone_bytes) {
  FUZZ_CHECK(*pos < quoted.size());
  const char letter = quoted[(*pos)++];
  if (const size_t i = kShortEscapeLetters.find(letter);
      i != std::string_view::npos) {
    *text += kShortEscapeBytes[i];
    return;
  }
  if (letter == 'x') {
    const uint32_t byte = ReadHex(quoted, pos, 2);
    // Controls without a short escape, DEL, and bytes that are not UTF-8.
    FUZZ_CHECK((byte < 0x20 && (byte < '\a' || byte > '\r')) || byte >= 0x7F);
    if (byte >= 0x80) lone_bytes->push_back(text->size());
    *text += static_cast<char>(byte);
    return;
  }
  FUZZ_CHECK(letter == 'u' || letter == 'U');
  const char32_t c = ReadHex(quoted, pos, letter == 'u' ? 4 : 8);
  if (letter == 'u') {
    FUZZ_CHECK(c >= 0x80 && (c < 0xD800 || c > 0xDFFF));
  } else {
    FUZZ_CHECK(c >= 0x10000 && c <= 0x10FFFF);
  }
  FUZZ_CHECK(!CertainlyPrintable(c));
  AppendUtf8(c, *text);
}

}  // namespace

std::string ReadQuotedText(std::string_view quoted) {
  FUZZ_CHECK(quoted.size() >= 2 && quoted.front() == '"' &&
             quoted.back() == '"');
  FUZZ_CHECK(IsWellFormedUtf8(quoted));
  std::string text;
  std::vector<size_t> lone_bytes;
  size_t pos = 1;
  const size_t end = quoted.size() - 1;
  while (pos < end) {
    if (quoted[pos] == '\\') {
      ++pos;
      ReadEscape(quoted.substr(0, end), &pos, &text, &lone_bytes);
      continue;
    }
    FUZZ_CHECK(quoted[pos] != '"');
    char32_t c;
    const size_t length = WellFormedUtf8Length(quoted, pos, &c);
    FUZZ_CHECK(length > 0 && pos + length <= end);
    FUZZ_CHECK(!CertainlyNotPrintable(c));
    text.append(quoted, pos, length);
    pos += length;
  }
  for (const size_t at : lone_bytes) {
    char32_t c;
    FUZZ_CHECK(WellFormedUtf8Length(text, at, &c) == 0);
  }
  return text;
}

}  // namespace quillotrax::fuzzing
