// Points in time read from integers and texts of date-typed columns. Pure
// functions: no locale, no time zone, no state.
#ifndef QUILLOTRAX_SRC_TIMESTAMP_FORMS_H_
#define QUILLOTRAX_SRC_TIMESTAMP_FORMS_H_

#include <cstdint>
#include <string_view>

#include "point_in_time.h"

namespace quillotrax {

// An integer from a date-typed column: seconds since the epoch when
// -10^12 <= v <= 10^12, milliseconds beyond (floored, over the whole int64
// range). The zone is UTC.
PointInTime PointInTimeFromInteger(int64_t v);

// A text from a date-typed column. One trailing capital "Z" is removed, then
// the text is tried whole against the timestamp forms in order: date, blanks
// or "T", time with seconds, optional fraction, required offset; the same
// without offset; hours and minutes only; the date alone. The first form that
// takes the whole text gives the value. A text that no form takes gives
// kZeroPointInTime; this never fails.
PointInTime PointInTimeFromText(std::string_view text);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_TIMESTAMP_FORMS_H_
