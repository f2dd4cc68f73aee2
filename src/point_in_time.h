// A point in time as the database read gives it: an instant with nanosecond
// resolution and the zone in which it is shown.
//
// Invariants: 0 <= nanoseconds <= 999'999'999 (an instant before 1970 with a
// fraction counts its seconds down to the next lower whole second); the zone
// is UTC exactly when offset_seconds is 0, else a fixed offset without a name.
#ifndef QUILLOTRAX_SRC_POINT_IN_TIME_H_
#define QUILLOTRAX_SRC_POINT_IN_TIME_H_

#include <cstdint>

namespace quillotrax {

struct PointInTime {
  int64_t seconds = 0;         // since 1970-01-01T00:00:00 UTC
  int32_t nanoseconds = 0;     // 0 to 999'999'999
  int32_t offset_seconds = 0;  // east of UTC positive; 0 means UTC

  bool operator==(const PointInTime&) const = default;
};

// Year 1, January 1, 00:00:00 UTC: what an unreadable date text becomes.
inline constexpr PointInTime kZeroPointInTime{-62'135'596'800, 0, 0};

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_POINT_IN_TIME_H_
