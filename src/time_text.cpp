#include "time_text.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "civil_time.h"
#include "decimal.h"

namespace quillotrax {
namespace {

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

}  // namespace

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

}  // namespace quillotrax
