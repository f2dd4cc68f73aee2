/*
 * Writes the failed property, with its file and line, to standard error and then aborts.
 */
#include "fuzz/fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace quillotrax::fuzzing {

void CheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line,
               condition);
  std::abort();
}

}  // namespace quillotrax::fuzzing
