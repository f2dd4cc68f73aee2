// The text forms of values: how an integer is read from a text, how floating
// point numbers and points in time are written, and how a name or value is
// quoted inside an error text. Pure functions: no locale, no time zone, no
// state.
#ifndef QUILLOTRAX_SRC_VALUE_TEXT_H_
#define QUILLOTRAX_SRC_VALUE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "error.h"
#include "point_in_time.h"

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

// The shortest text that reads back as `value`: plain digits for decimal
// exponents from -4 to 5, else d.ddde±XX; "+Inf", "-Inf", "NaN", "-0".
// For example 2.5, 100, 1e+06, 1e-05, 9.223372036854776e+18.
std::string FloatText(double value);

// RFC 3339 with the fraction of a second where it is not zero, in the
// point's own offset: 2024-05-01T12:00:00.25+02:00, 0001-01-01T00:00:00Z.
// Years beyond 9999 have all their digits, negative years at least four.
std::string TimestampText(const PointInTime& point);

// The most bytes that TimestampText or TimeText gives for any point in time:
// a year takes at most 13 (sign and 12 digits), an offset's hours at most 6.
inline constexpr size_t kLongestTimestampText = 64;

// Writes TimestampText(point) at `out`, which has room for
// kLongestTimestampText bytes, and returns the end of what it wrote.
char* PutTimestampText(const PointInTime& point, char* out);

// The long form used in error texts: 2024-05-01 10:00:00 +0000 UTC,
// 2024-05-01 12:00:00.25 +0200 +0200.
std::string TimeText(const PointInTime& point);

// `text` between double quotes, escaped: \" and \\, the short escapes \a \b
// \f \n \r \t \v, \xHH for other control characters, DEL and every byte that
// begins no well-formed UTF-8 sequence, \uHHHH or \UHHHHHHHH for characters
// that are not printable (Unicode 15.0 letters, marks, numbers, punctuation,
// symbols and U+0020 are printable and written unchanged).
std::string QuoteText(std::string_view text);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_VALUE_TEXT_H_
