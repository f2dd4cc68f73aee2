// The text forms of numbers: how a signed 64-bit integer is read from a
// text, and how a floating-point number is written. Pure functions: no
// locale, no state. ParseInteger takes the whole text or fails with one of
// two fixed error texts; FloatText gives a text that reads back as exactly
// the same double.
#ifndef QUILLOTRAX_SRC_NUMBER_TEXT_H_
#define QUILLOTRAX_SRC_NUMBER_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "error.h"

namespace quillotrax {

inline constexpr std::string_view kInvalidSyntax = "invalid syntax";
inline constexpr std::string_view kValueOutOfRange = "value out of range";

// The signed 64-bit integer that the whole of `text` spells: one optional
// sign, then one or more ASCII digits (leading zeros allowed). Fails with
// kInvalidSyntax at the first character that is not a digit (or on an empty
// text or a lone sign) and with kValueOutOfRange as soon as the digits read
// pass 18446744073709551615, whichever comes first; then with
// kValueOutOfRange beyond the signed limits.
Result<int64_t> ParseInteger(std::string_view text);

// The longest FloatText: "-1.7976931348623157e+308".
inline constexpr size_t kLongestFloatText = 24;

// The shortest text that reads back as `value`: plain digits for decimal
// exponents from -4 to 5, else d.ddde±XX; "+Inf", "-Inf", "NaN", "-0".
// For example 2.5, 100, 1e+06, 1e-05, 9.223372036854776e+18.
std::string FloatText(double value);

// Writes FloatText(value) at `out`, which has room for kLongestFloatText
// bytes, and returns the end of what it wrote. Allocates nothing.
char* PutFloatText(double value, char* out);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_NUMBER_TEXT_H_
