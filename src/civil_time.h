// Proleptic Gregorian calendar arithmetic over the whole range of 64-bit
// seconds, with astronomical year numbering (year 0 precedes year 1). The
// standard library's calendar types stop at year ±32767, so this is our own.
#ifndef QUILLOTRAX_SRC_CIVIL_TIME_H_
#define QUILLOTRAX_SRC_CIVIL_TIME_H_

#include <cstdint>

namespace quillotrax {

struct CivilDate {
  int64_t year;
  int month;  // 1 to 12
  int day;    // 1 to 31

  bool operator==(const CivilDate&) const = default;
};

struct CivilDateTime {
  CivilDate date;
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 59

  bool operator==(const CivilDateTime&) const = default;
};

// Floor division and its non-negative remainder, for any b > 0.
constexpr int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b < 0) ? q - 1 : q;
}
constexpr int64_t FloorMod(int64_t a, int64_t b) {
  const int64_t r = a % b;
  return r < 0 ? r + b : r;
}

constexpr bool IsLeapYear(int64_t year) {
  return FloorMod(year, 4) == 0 &&
         (FloorMod(year, 100) != 0 || FloorMod(year, 400) == 0);
}

constexpr int DaysInMonth(int64_t year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a valid date; |year| must stay below 2^50.
int64_t DaysFromCivil(const CivilDate& date);

// The date that lies `days` days after 1970-01-01 (before it when negative).
// Valid for every day that a 64-bit count of seconds can reach.
CivilDate CivilFromDays(int64_t days);

// The wall-clock date and time of `seconds` since the epoch moved by
// `offset_seconds` (east positive). Valid over the whole int64 range of
// `seconds` for any offset of a few days at most; nothing overflows.
CivilDateTime CivilFromSeconds(int64_t seconds, int64_t offset_seconds);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_CIVIL_TIME_H_
