#include "tests/utf8_check.h"

namespace quillotrax::testing {

// Decodes by the bit pattern of the lead byte, then rejects by value: a code
// point below the smallest that its length is needed for (overlong), a
// surrogate, or one above U+10FFFF.
size_t WellFormedUtf8Length(std::string_view text, size_t pos,
                            char32_t* code_point) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  size_t length;
  char32_t cp;
  char32_t smallest;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < smallest || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    return 0;
  }
  *code_point = cp;
  return length;
}

bool IsWellFormedUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp;
    const size_t length = WellFormedUtf8Length(text, pos, &cp);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string ReplaceIllFormedUtf8(std::string_view text, size_t* replaced) {
  std::string out;
  size_t count = 0;
  out.reserve(text.size());
  size_t run_start = 0;  // the bytes from here on are well-formed so far
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp;
    const size_t length = WellFormedUtf8Length(text, pos, &cp);
    if (length > 0) {
      pos += length;
      continue;
    }
    out.append(text, run_start, pos - run_start);
    out += "\xEF\xBF\xBD";
    ++count;
    run_start = ++pos;
  }
  out.append(text, run_start);
  if (replaced != nullptr) *replaced = count;
  return out;
}

void AppendUtf8(char32_t code_point, std::string& out) {
  char bytes[4];
  size_t length;
  if (code_point < 0x80) {
    bytes[0] = static_cast<char>(code_point);
    length = 1;
  } else if (code_point < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (code_point >> 6));
    length = 2;
  } else if (code_point < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (code_point >> 12));
    length = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (code_point >> 18));
    length = 4;
  }
  // Each continuation byte carries six bits, the last one the lowest.
  for (size_t i = length - 1; i > 0; --i, code_point >>= 6) {
    bytes[i] = static_cast<char>(0x80 | (code_point & 0x3F));
  }
  out.append(bytes, length);
}

}  // namespace quillotrax::testing
