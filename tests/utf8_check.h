// A strict UTF-8 reader for checking the library's texts, written apart from
// the library's own decoder so that a fault there cannot hide itself. It
// takes exactly the well-formed sequences of RFC 3629: no overlong form, no
// surrogate (U+D800 to U+DFFF) and nothing above U+10FFFF. It includes no
// header of the library, so that the fuzz targets can compile it as well.
#ifndef QUILLOTRAX_TESTS_UTF8_CHECK_H_
#define QUILLOTRAX_TESTS_UTF8_CHECK_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quillotrax::testing {

// Length (1 to 4) of the well-formed UTF-8 sequence that begins at
// `text[pos]` (pos < text.size()), its code point in `*code_point`; 0 when
// none begins there, `*code_point` then untouched.
size_t WellFormedUtf8Length(std::string_view text, size_t pos,
                            char32_t* code_point);

// Whether all of `text` is well-formed UTF-8.
bool IsWellFormedUtf8(std::string_view text);

// `text` with every byte at which no well-formed sequence begins replaced by
// U+FFFD (EF BF BD); the scan goes on at the very next byte. This is what a
// reader gets back from the encoder's text for `text`. The number of
// replaced bytes goes to `*replaced` unless `replaced` is null.
std::string ReplaceIllFormedUtf8(std::string_view text,
                                 size_t* replaced = nullptr);

// Appends the UTF-8 encoding of `code_point` (at most U+10FFFF) to `out`.
void AppendUtf8(char32_t code_point, std::string& out);

}  // namespace quillotrax::testing

#endif  // QUILLOTRAX_TESTS_UTF8_CHECK_H_
