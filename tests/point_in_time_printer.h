// How the tests print a PointInTime in failure messages: all three members,
// so that a wrong second, fraction or offset shows at once.
#ifndef QUILLOTRAX_TESTS_POINT_IN_TIME_PRINTER_H_
#define QUILLOTRAX_TESTS_POINT_IN_TIME_PRINTER_H_

#include <ostream>

#include "src/point_in_time.h"

namespace quillotrax {

// Found by the test framework through argument-dependent lookup.
inline void PrintTo(const PointInTime& t, std::ostream* os) {
  *os << "{" << t.seconds << " s, " << t.nanoseconds << " ns, offset "
      << t.offset_seconds << " s}";
}

}  // namespace quillotrax

#endif  // QUILLOTRAX_TESTS_POINT_IN_TIME_PRINTER_H_
