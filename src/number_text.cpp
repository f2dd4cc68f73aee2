#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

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

char* PutText(std::string_view text, char* out) {
  return std::copy(text.begin(), text.end(), out);
}

// Writes the digits of `parts` in positional notation, for exponents -4 to
// 5, at `out`; returns the end.
char* PutPositional(const ShortestDigits& parts, char* out) {
  const char first = parts.mantissa.front();
  const std::string_view rest =
      parts.mantissa.size() > 1 ? parts.mantissa.substr(2) : std::string_view();
  if (parts.exponent < 0) {  // 0.000ddd
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, -parts.exponent - 1, '0');
    *out++ = first;
    return PutText(rest, out);
  }
  const size_t whole_digits = static_cast<size_t>(parts.exponent) + 1;
  *out++ = first;
  if (rest.size() < whole_digits) {  // an integral value: ddd000
    out = PutText(rest, out);
    return std::fill_n(out, whole_digits - 1 - rest.size(), '0');
  }
  out = PutText(rest.substr(0, whole_digits - 1), out);  // ddd.ddd
  *out++ = '.';
  return PutText(rest.substr(whole_digits - 1), out);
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
  char text[kLongestFloatText];
  return std::string(text, PutFloatText(value, text));
}

char* PutFloatText(double value, char* out) {
  if (std::isnan(value)) return PutText("NaN", out);
  if (std::isinf(value)) return PutText(value > 0 ? "+Inf" : "-Inf", out);
  char scientific[32];  // -d.dddddddddddddddde-308 fits with room to spare
  const char* end = std::to_chars(scientific, scientific + sizeof scientific,
                                  value, std::chars_format::scientific)
                        .ptr;
  const std::string_view text(scientific, end - scientific);
  const ShortestDigits parts = SplitScientific(text);
  // The scientific form already has the exponent layout: at least two digits
  // and a sign. Zero comes as 0e+00 and so is written positionally as "0".
  if (parts.exponent < -4 || parts.exponent >= 6) return PutText(text, out);
  if (parts.negative) *out++ = '-';
  return PutPositional(parts, out);
}

}  // namespace quillotrax
