#include "quoted_text.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "printable.h"
#include "utf8.h"

namespace quillotrax {
namespace {

// For each ASCII character, how it is quoted: 0 unchanged, 'x' as \xHH, any
// other letter as a backslash and that letter.
constexpr std::array<char, 0x80> MakeAsciiEscapes() {
  std::array<char, 0x80> escapes{};
  for (int c = 0; c < 0x20; ++c) escapes[c] = 'x';
  escapes[0x7F] = 'x';
  escapes['\a'] = 'a';
  escapes['\b'] = 'b';
  escapes['\f'] = 'f';
  escapes['\n'] = 'n';
  escapes['\r'] = 'r';
  escapes['\t'] = 't';
  escapes['\v'] = 'v';
  escapes['"'] = '"';
  escapes['\\'] = '\\';
  return escapes;
}
constexpr std::array<char, 0x80> kAsciiEscapes = MakeAsciiEscapes();

bool StaysUnchanged(char32_t c) {
  return c < 0x80 ? kAsciiEscapes[c] == 0 : IsPrintable(c);
}

// A backslash, `letter` and the `digit_count` lowercase hex digits of `value`.
void AppendHexEscape(char letter, uint32_t value, int digit_count,
                     std::string& out) {
  char escape[10] = {'\\', letter};
  for (int i = digit_count - 1; i >= 0; --i, value >>= 4) {
    escape[2 + i] = "0123456789abcdef"[value & 0xF];
  }
  out.append(escape, 2 + digit_count);
}

// The escape of the character `c` that does not stay unchanged, or of the
// lone byte `byte` where no well-formed character begins (`c.length` 0).
void AppendEscape(unsigned char byte, const Utf8Char& c, std::string& out) {
  if (c.length == 0) {
    AppendHexEscape('x', byte, 2, out);
  } else if (c.code_point >= 0x10000) {
    AppendHexEscape('U', c.code_point, 8, out);
  } else if (c.code_point >= 0x80) {
    AppendHexEscape('u', c.code_point, 4, out);
  } else if (kAsciiEscapes[c.code_point] == 'x') {
    AppendHexEscape('x', c.code_point, 2, out);
  } else {
    out += '\\';
    out += kAsciiEscapes[c.code_point];
  }
}

}  // namespace

std::string QuoteText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  size_t run_start = 0;  // the characters from here on stay unchanged
  size_t pos = 0;
  while (pos < text.size()) {
    const Utf8Char c = DecodeUtf8(text, pos);
    if (c.length > 0 && StaysUnchanged(c.code_point)) {
      pos += c.length;
      continue;
    }
    out.append(text, run_start, pos - run_start);
    AppendEscape(static_cast<unsigned char>(text[pos]), c, out);
    pos += c.length > 0 ? c.length : 1;
    run_start = pos;
  }
  out.append(text, run_start, pos - run_start);
  out += '"';
  return out;
}

}  // namespace quillotrax
