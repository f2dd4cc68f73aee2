#include "value_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "civil_time.h"
#include "decimal.h"
#include "printable.h"
#include "utf8.h"

namespace quillotrax {
namespace {

// ---- Integers ---------------------------------------------------------------

constexpr uint64_t kMaxMagnitude = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kMaxPositive = std::numeric_limits<int64_t>::max();
constexpr uint64_t kMaxNegative = kMaxPositive + 1;

Error InvalidSyntax() { return Error(std::string(kInvalidSyntax)); }
Error ValueOutOfRange() { return Error(std::string(kValueOutOfRange)); }

// ---- Floating-point numbers -------------------------------------------------

// The shortest round-trip digits of a finite double and the decimal exponent
// of the first one: the magnitude is d1.d2...dn times ten to the `exponent`.
struct ShortestDigits {
  bool negative;
  std::string_view mantissa;  // "d1" or "d1.d2...dn"
  int exponent;
};

// Splits the scientific form "[-]d1[.d2...dn]e(+|-)XX" of std::to_chars.
ShortestDigits SplitScientific(std::string_view text) {
  ShortestDigits parts{};
  parts.negative = text.front() == '-';
  if (parts.negative) text.remove_prefix(1);
  const size_t e = text.find('e');
  parts.mantissa = text.substr(0, e);
  std::from_chars(text.data() + e + 2, text.data() + text.size(),
                  parts.exponent);
  if (text[e + 1] == '-') parts.exponent = -parts.exponent;
  return parts;
}

// The digits of `parts` in positional notation, for exponents -4 to 5.
void AppendPositional(const ShortestDigits& parts, std::string& out) {
  const char first = parts.mantissa.front();
  const std::string_view rest =
      parts.mantissa.size() > 1 ? parts.mantissa.substr(2) : std::string_view();
  if (parts.exponent < 0) {  // 0.000ddd
    out += "0.";
    out.append(static_cast<size_t>(-parts.exponent - 1), '0');
    out += first;
    out += rest;
    return;
  }
  const size_t whole_digits = static_cast<size_t>(parts.exponent) + 1;
  out += first;
  if (rest.size() < whole_digits) {  // an integral value: ddd000
    out += rest;
    out.append(whole_digits - 1 - rest.size(), '0');
    return;
  }
  out += rest.substr(0, whole_digits - 1);  // ddd.ddd
  out += '.';
  out += rest.substr(whole_digits - 1);
}

// ---- Points in time ---------------------------------------------------------
//
// The texts are written through a pointer into room that the caller makes:
// kLongestTimestampText bytes hold either form (TimeText, the longer, takes
// at most 28 bytes of date and time, 10 of fraction and 20 of zone).

// `n`, from 0 to 99, as two digits.
char* PutTwoDigits(int n, char* out) {
  *out++ = static_cast<char>('0' + n / 10);
  *out++ = static_cast<char>('0' + n % 10);
  return out;
}

// The wall-clock date and time in the point's own offset, the date and the
// time of day joined by `separator`.
char* PutDateTime(const PointInTime& point, char separator, char* out) {
  const CivilDateTime civil =
      CivilFromSeconds(point.seconds, point.offset_seconds);
  out = PutDecimal(civil.date.year, out, 4);
  *out++ = '-';
  out = PutTwoDigits(civil.date.month, out);
  *out++ = '-';
  out = PutTwoDigits(civil.date.day, out);
  *out++ = separator;
  out = PutTwoDigits(civil.hour, out);
  *out++ = ':';
  out = PutTwoDigits(civil.minute, out);
  *out++ = ':';
  return PutTwoDigits(civil.second, out);
}

// "." and the nanoseconds without their trailing zeros; nothing for zero.
char* PutFraction(int32_t nanoseconds, char* out) {
  if (nanoseconds == 0) return out;
  *out++ = '.';
  char* end = PutDecimal(nanoseconds, out, 9);
  while (end[-1] == '0') --end;
  return end;
}

// The offset as its sign, hours of at least two digits, `separator` (empty
// or ":") and two digits of minutes; seconds of the offset are dropped.
char* PutOffset(int32_t offset_seconds, std::string_view separator, char* out) {
  const int64_t offset = offset_seconds;
  const uint64_t minutes =
      static_cast<uint64_t>(offset < 0 ? -offset : offset) / 60;
  *out++ = offset < 0 ? '-' : '+';
  out = PutDecimal(static_cast<int64_t>(minutes / 60), out, 2);
  out = std::copy(separator.begin(), separator.end(), out);
  return PutTwoDigits(static_cast<int>(minutes % 60), out);
}

// ---- Quoting ----------------------------------------------------------------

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

Result<int64_t> ParseInteger(std::string_view text) {
  if (text.empty()) return InvalidSyntax();
  const bool negative = text.front() == '-';
  if (negative || text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return InvalidSyntax();
  uint64_t magnitude = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return InvalidSyntax();
    const uint64_t digit = static_cast<uint64_t>(ch - '0');
    if (magnitude > (kMaxMagnitude - digit) / 10) return ValueOutOfRange();
    magnitude = magnitude * 10 + digit;
  }
  if (magnitude > (negative ? kMaxNegative : kMaxPositive)) {
    return ValueOutOfRange();
  }
  return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

std::string FloatText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char scientific[32];  // -d.dddddddddddddddde-308 fits with room to spare
  const char* end = std::to_chars(scientific, scientific + sizeof scientific,
                                  value, std::chars_format::scientific)
                        .ptr;
  const std::string_view text(scientific, end - scientific);
  const ShortestDigits parts = SplitScientific(text);
  // The scientific form already has the exponent layout: at least two digits
  // and a sign. Zero comes as 0e+00 and so is written positionally as "0".
  if (parts.exponent < -4 || parts.exponent >= 6) return std::string(text);
  std::string out;
  if (parts.negative) out += '-';
  AppendPositional(parts, out);
  return out;
}

char* PutTimestampText(const PointInTime& point, char* out) {
  out = PutDateTime(point, 'T', out);
  out = PutFraction(point.nanoseconds, out);
  if (point.offset_seconds == 0) {
    *out++ = 'Z';
    return out;
  }
  return PutOffset(point.offset_seconds, ":", out);
}

std::string TimestampText(const PointInTime& point) {
  char text[kLongestTimestampText];
  return std::string(text, PutTimestampText(point, text));
}

std::string TimeText(const PointInTime& point) {
  char text[kLongestTimestampText];
  char* end = PutDateTime(point, ' ', text);
  end = PutFraction(point.nanoseconds, end);
  *end++ = ' ';
  end = PutOffset(point.offset_seconds, "", end);
  *end++ = ' ';
  if (point.offset_seconds == 0) {
    end = std::copy_n("UTC", 3, end);
  } else {
    end = PutOffset(point.offset_seconds, "", end);
  }
  return std::string(text, end);
}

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
