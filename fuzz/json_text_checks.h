// The properties that every JSON text of the encoder keeps, checked on the
// text alone. Kept out of the fuzz target itself so that the checks run
// without coverage feedback, at full speed.
#ifndef QUILLOTRAX_FUZZ_JSON_TEXT_CHECKS_H_
#define QUILLOTRAX_FUZZ_JSON_TEXT_CHECKS_H_

#include <cstddef>
#include <string_view>

#include "tests/json_check.h"

namespace quillotrax::fuzzing {

// Checks that `json` is well-formed UTF-8 and compact JSON with no line feed
// or carriage return anywhere, and gives its value as the tests' strict
// reader reads it.
testing::JsonValue CheckJsonText(std::string_view json);

// Checks, in the valid JSON text `json`, that every character of every
// string is written in the encoder's one form: the short escapes for " and \
// and the five control characters that have one; \u00xx in lower case for
// the other control characters and for < > &; \u2028 and \u2029 for the
// Unicode line breaks; \ufffd for a byte that is not UTF-8; and the
// character's own bytes for everything else. Gives the number of \ufffd
// escapes.
size_t CheckStringForms(std::string_view json);

}  // namespace quillotrax::fuzzing

#endif  // QUILLOTRAX_FUZZ_JSON_TEXT_CHECKS_H_
