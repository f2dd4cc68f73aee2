// The text forms of points in time: the RFC 3339 timestamp that text fields
// receive and the long form that error texts show. Pure functions: no
// locale, no time zone, no state. Both forms give the wall-clock date and
// time in the point's own offset, and either fits in kLongestTimestampText
// bytes for every point in time.
#ifndef QUILLOTRAX_SRC_TIME_TEXT_H_
#define QUILLOTRAX_SRC_TIME_TEXT_H_

#include <cstddef>
#include <string>

#include "point_in_time.h"

namespace quillotrax {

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

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_TIME_TEXT_H_
