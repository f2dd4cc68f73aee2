// Property checks of the fuzz targets, and references that the targets
// compare the code under test with: a strict UTF-8 reader written
// independently of the library's own.
#ifndef QUILLOTRAX_FUZZ_FUZZ_CHECK_H_
#define QUILLOTRAX_FUZZ_FUZZ_CHECK_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quillotrax::fuzzing {

// Reports the failed property on standard error and aborts, so that the
// fuzzer keeps the input as a crash. Active in every build type.
[[noreturn]] void CheckFailed(const char* condition, const char* file,
                              int line);

#define FUZZ_CHECK(condition) \
  ((condition)                \
       ? static_cast<void>(0) \
       : ::quillotrax::fuzzing::CheckFailed(#condition, __FILE__, __LINE__))

// Length (1 to 4) of the well-formed UTF-8 sequence that begins at
// `text[pos]` (pos < text.size()), its code point in `*code_point`; 0 when
// none begins there, `*code_point` then untouched.
size_t WellFormedUtf8Length(std::string_view text, size_t pos,
                            char32_t* code_point);

// Whether all of `text` is well-formed UTF-8.
bool IsWellFormedUtf8(std::string_view text);

// `text` with every byte at which no well-formed sequence begins replaced by
// U+FFFD (EF BF BD); the scan goes on at the very next byte. The number of
// replaced bytes goes to `*replaced`.
std::string ReplaceIllFormedUtf8(std::string_view text, size_t* replaced);

// Appends the UTF-8 encoding of `code_point` (at most U+10FFFF) to `out`.
void AppendUtf8(char32_t code_point, std::string& out);

}  // namespace quillotrax::fuzzing

#endif  // QUILLOTRAX_FUZZ_FUZZ_CHECK_H_
