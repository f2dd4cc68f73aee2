#include "timestamp_forms.h"

namespace quillotrax {

PointInTime PointInTimeFromInteger(int64_t v) { return {v, 0, 0}; }
PointInTime PointInTimeFromText(std::string_view) { return kZeroPointInTime; }

}  // namespace quillotrax
