// The property check of the fuzz targets. The references that the targets
// compare the code under test with are the tests' own strict readers,
// tests/utf8_check.h and tests/json_check.h, written independently of the
// library.
#ifndef QUILLOTRAX_FUZZ_FUZZ_CHECK_H_
#define QUILLOTRAX_FUZZ_FUZZ_CHECK_H_

namespace quillotrax::fuzzing {

// Reports the failed property on standard error and aborts, so that the
// fuzzer keeps the input as a crash. Active in every build type.
[[noreturn]] void CheckFailed(const char* condition, const char* file,
                              int line);

#define FUZZ_CHECK(condition) \
  ((condition)                \
       ? static_cast<void>(0) \
       : ::quillotrax::fuzzing::CheckFailed(#condition, __FILE__, __LINE__))

}  // namespace quillotrax::fuzzing

#endif  // QUILLOTRAX_FUZZ_FUZZ_CHECK_H_
