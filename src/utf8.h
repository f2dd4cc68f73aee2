// Decoding of well-formed UTF-8 as RFC 3629 defines it: no overlong form, no
// encoded surrogate (U+D800 to U+DFFF), nothing above U+10FFFF, and every
// continuation byte present. Shared by the JSON text and the quoted form of
// error texts, which must agree on what is a character.
#ifndef QUILLOTRAX_SRC_UTF8_H_
#define QUILLOTRAX_SRC_UTF8_H_

#include <cstddef>
#include <string_view>

namespace quillotrax {

struct Utf8Char {
  char32_t code_point;  // meaningful only when length > 0
  int length;           // 1 to 4 bytes, or 0: no well-formed sequence begins
};

// The character whose encoding begins at `text[pos]` (pos < text.size()).
// A length of 0 means no well-formed sequence begins there; the caller then
// treats that one byte on its own and goes on at the very next byte.
inline Utf8Char DecodeUtf8(std::string_view text, size_t pos) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const size_t left = text.size() - pos;
  const unsigned char b0 = s[0];
  if (b0 < 0x80) return {b0, 1};
  // The allowed range of the second byte depends on the lead byte; this is
  // what rules out overlongs, surrogates and code points above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  int length;
  char32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {0, 0};  // continuation byte, 0xC0, 0xC1 or 0xF5 to 0xFF
  }
  if (left < static_cast<size_t>(length)) return {0, 0};
  if (s[1] < lo || s[1] > hi) return {0, 0};
  cp = (cp << 6) | (s[1] & 0x3F);
  for (int i = 2; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  return {cp, length};
}

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_UTF8_H_
