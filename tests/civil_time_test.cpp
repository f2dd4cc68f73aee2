/*
 * Tests the calendar arithmetic that turns day counts since 1970-01-01 into proleptic Gregorian
 * dates and back, the leap-year rule, floor division, and the split of seconds plus an offset into
 * a civil date and time. Fixed pairs pin known days, including the first and last days that 64-bit
 * seconds reach. Continuity walks step through whole 400-year eras one day at a time. Each day is
 * compared with a successor built from month lengths alone and converted back to its count.
 */
#include "src/civil_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

namespace quillotrax {
namespace {

// The ends of 64-bit seconds; the cases expect exact dates at both ends.
constexpr int64_t kMinSeconds = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxSeconds = std::numeric_limits<int64_t>::max();

// Unpadded, for failure messages and traces only: {-1, 1, 1} gives "-1-1-1".
std::string DateText(const CivilDate& date) {
  std::ostringstream text;
  text << date.year << '-' << date.month << '-' << date.day;
  return text.str();
}

// The day after `date`, by the month lengths alone.
CivilDate NextDay(CivilDate date) {
  // Only DaysInMonth decides the roll-over, so this successor does not depend on the day-count
  // arithmetic under test; December 31 goes to January 1 of the next year.
  if (date.day < DaysInMonth(date.year, date.month)) {
    ++date.day;
  } else if (date.month < 12) {
    ++date.month, date.day = 1;
  } else {
    ++date.year, date.month = 1, date.day = 1;
  }
  return date;
}

// Walks every day of [first, first + count) and checks that CivilFromDays
// advances exactly one calendar day at a time and that DaysFromCivil gives
// the count back.
void ExpectDaysContinuous(int64_t first, int64_t count) {
  // Starting from the first date itself, the first step checks only the round trip.
  CivilDate expected = CivilFromDays(first);
  for (int64_t days = first; days < first + count; ++days) {
    const CivilDate date = CivilFromDays(days);
    if (date != expected || DaysFromCivil(date) != days) {
      // FAIL() returns from this helper at the first mismatch, so one broken day reports once
      // instead of on every later day.
      FAIL() << "day " << days << " gives " << DateText(date) << ", expected "
             << DateText(expected) << "; back: " << DaysFromCivil(date);
    }
    expected = NextDay(date);
  }
}

TEST(CivilTimeTest, KnownDays) {
  const struct {
    CivilDate date;
    int64_t days;
  } cases[] = {
      {{1970, 1, 1}, 0},
      {{1969, 12, 31}, -1},
      {{2000, 3, 1}, 11017},
      {{2000, 2, 29}, 11016},
      {{1900, 3, 1}, -25508},
      {{1900, 2, 28}, -25509},
      {{0, 3, 1}, -719468},
      {{0, 2, 29}, -719469},
      {{1, 1, 1}, -719162},
      {{-1, 1, 1}, -719893},
      {{-400, 3, 1}, -865565},
      {{292277026596, 12, 4}, 106751991167300},
      {{-292277022657, 1, 27}, -106751991167301},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(DateText(c.date));
    EXPECT_EQ(DaysFromCivil(c.date), c.days);
    EXPECT_EQ(CivilFromDays(c.days), c.date);
  }
}

TEST(CivilTimeTest, LeapYears) {
  const struct {
    int64_t year;
    bool leap;
  } cases[] = {
      {2024, true}, {2023, false}, {2000, true},  {1900, false},
      {0, true},    {-4, true},    {-1, false},   {-100, false},
      {-400, true}, {1600, true},  {2100, false}, {-292277022657, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(IsLeapYear(c.year), c.leap);
    EXPECT_EQ(DaysInMonth(c.year, 2), c.leap ? 29 : 28);
  }
}

// Several 400-year eras around year 0 (negative years and the leap year
// 0000), and around 1900 and 2000.
TEST(CivilTimeTest, RoundTripAroundYearZero) {
  // 146097 days make one 400-year cycle; six cycles from -1200 reach 1200 and pass through year 0.
  ExpectDaysContinuous(DaysFromCivil({-1200, 1, 1}), 146097 * 6 + 10);
}

TEST(CivilTimeTest, RoundTripAroundModernCenturies) {
  // Two cycles from 1599 cover 1600, 1700, 1900, 2000 and 2100.
  ExpectDaysContinuous(DaysFromCivil({1599, 1, 1}), 146097 * 2 + 10);
}

// The first and last eras that 64-bit seconds reach, a few days beyond.
TEST(CivilTimeTest, RoundTripAtTheEndsOfSeconds) {
  // Division truncates toward zero, and kMinSeconds leaves a remainder (30592 below), so one less
  // gives the floor day.
  const int64_t first_day = kMinSeconds / 86400 - 1;  // floor
  const int64_t last_day = kMaxSeconds / 86400;
  // Each walk spans one full cycle and runs ten days past the day at that end.
  ExpectDaysContinuous(first_day - 10, 146097 + 10);
  ExpectDaysContinuous(last_day - 146097, 146097 + 10);
}

// Remainders stay in [0, b): -7 / 2 floors to -4, leaving -7 - (-8) = 1.
TEST(CivilTimeTest, FloorDivisionAndRemainder) {
  const struct {
    int64_t a, b, div, mod;
  } cases[] = {
      {7, 2, 3, 1},
      {-7, 2, -4, 1},
      {-86400, 86400, -1, 0},
      {-1, 86400, -1, 86399},
      {kMinSeconds, 86400, -106751991167301, 30592},
      {kMaxSeconds, 86400, 106751991167300, 55807},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " / " + std::to_string(c.b));
    EXPECT_EQ(FloorDiv(c.a, c.b), c.div);
    EXPECT_EQ(FloorMod(c.a, c.b), c.mod);
  }
}

// Offsets beyond a day count: 1704164645 is 2024-01-02 03:04:05, and +362340 (100h39m) gives
// 2024-01-06 07:43:05. At kMaxSeconds plus three days the expected date lies past what int64
// seconds alone reach.
TEST(CivilTimeTest, CivilFromSeconds) {
  const struct {
    int64_t seconds;
    int64_t offset_seconds;
    CivilDateTime want;
  } cases[] = {
      {0, 0, {{1970, 1, 1}, 0, 0, 0}},
      {-1, 0, {{1969, 12, 31}, 23, 59, 59}},
      {0, -1, {{1969, 12, 31}, 23, 59, 59}},
      {-62135596800, 0, {{1, 1, 1}, 0, 0, 0}},
      {1704164645, 362340, {{2024, 1, 6}, 7, 43, 5}},
      {1704164645, -362340, {{2023, 12, 28}, 22, 25, 5}},
      {kMaxSeconds, 0, {{292277026596, 12, 4}, 15, 30, 7}},
      {kMaxSeconds, 259200, {{292277026596, 12, 7}, 15, 30, 7}},
      {kMaxSeconds, -259200, {{292277026596, 12, 1}, 15, 30, 7}},
      {kMinSeconds, 0, {{-292277022657, 1, 27}, 8, 29, 52}},
      {kMinSeconds, -259200, {{-292277022657, 1, 24}, 8, 29, 52}},
      {kMinSeconds, 259200, {{-292277022657, 1, 30}, 8, 29, 52}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + " at " +
                 std::to_string(c.offset_seconds));
    EXPECT_EQ(CivilFromSeconds(c.seconds, c.offset_seconds), c.want);
  }
}

}  // namespace
}  // namespace quillotrax
