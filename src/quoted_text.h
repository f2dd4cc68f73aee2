// The quoted form in which error texts show a name or a value. A pure
// function: no locale, no state. Whatever the bytes, the quoted form is
// well-formed UTF-8 made only of printable characters, and every byte of the
// input can be read back from it: a character is either written unchanged or
// replaced by the one escape that stands for it.
#ifndef QUILLOTRAX_SRC_QUOTED_TEXT_H_
#define QUILLOTRAX_SRC_QUOTED_TEXT_H_

#include <string>
#include <string_view>

namespace quillotrax {

// `text` between double quotes, escaped: \" and \\, the short escapes \a \b
// \f \n \r \t \v, \xHH for other control characters, DEL and every byte that
// begins no well-formed UTF-8 sequence, \uHHHH or \UHHHHHHHH for characters
// that are not printable (Unicode 15.0 letters, marks, numbers, punctuation,
// symbols and U+0020 are printable and written unchanged).
std::string QuoteText(std::string_view text);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_QUOTED_TEXT_H_
