#include "civil_time.h"

namespace quillotrax {

// Both conversions count in eras of 400 years (146097 days), which repeat
// exactly, with years starting on March 1 so that the leap day comes last.

int64_t DaysFromCivil(const CivilDate& date) {
  const int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  const int64_t era = FloorDiv(y, 400);
  const int64_t year_of_era = y - era * 400;            // [0, 399]
  const int64_t shifted_month = (date.month + 9) % 12;  // Mar = 0
  const int64_t day_of_year = (153 * shifted_month + 2) / 5 + date.day - 1;
  const int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

CivilDate CivilFromDays(int64_t days) {
  const int64_t z = days + 719468;  // days since 0000-03-01
  const int64_t era = FloorDiv(z, 146097);
  const int64_t day_of_era = z - era * 146097;  // [0, 146096]
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 +
                               day_of_era / 36524 - day_of_era / 146096) /
                              365;  // [0, 399]
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;  // Mar = 0
  const int day =
      static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3
                                                        : shifted_month - 9);
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

CivilDateTime CivilFromSeconds(int64_t seconds, int64_t offset_seconds) {
  // Split first and add the offset to the time of day, so that nothing near
  // the ends of the int64 range overflows.
  int64_t days = FloorDiv(seconds, 86400);
  int64_t second_of_day = FloorMod(seconds, 86400) + offset_seconds;
  days += FloorDiv(second_of_day, 86400);
  second_of_day = FloorMod(second_of_day, 86400);
  return {CivilFromDays(days), static_cast<int>(second_of_day / 3600),
          static_cast<int>(second_of_day / 60 % 60),
          static_cast<int>(second_of_day % 60)};
}

}  // namespace quillotrax
