// A strict reader of the quoted form of texts in error messages, kept apart
// from the code that writes it: it takes only the escapes that form uses,
// each only for the characters it stands for, and checks a sample of
// characters whose class is certain against what was left unchanged or
// escaped.
#ifndef QUILLOTRAX_FUZZ_QUOTED_TEXT_REFERENCE_H_
#define QUILLOTRAX_FUZZ_QUOTED_TEXT_REFERENCE_H_

#include <string>
#include <string_view>

namespace quillotrax::fuzzing {

// The text that `quoted` stands for. Checks that `quoted` starts and ends
// with a double quote and is well-formed UTF-8; that every raw character
// between is neither a double quote nor a control character nor certainly
// unprintable; that every escape is \" \\ \a \b \f \n \r \t \v, \xhh for
// another control character, DEL or a byte at which no well-formed UTF-8
// sequence begins, \uhhhh or \Uhhhhhhhh (lower-case hex, the shorter one
// where it fits) for a character that is not certainly printable.
std::string ReadQuotedText(std::string_view quoted);

}  // namespace quillotrax::fuzzing

#endif  // QUILLOTRAX_FUZZ_QUOTED_TEXT_REFERENCE_H_
