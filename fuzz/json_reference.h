// A small, strict reader of compact JSON text, kept apart from the encoder it
// checks. It takes exactly the grammar of RFC 8259 with no white space
// between tokens, and only well-formed UTF-8: raw bytes in strings must be
// well-formed, control characters must be escaped, and a \u escape must give
// a Unicode scalar value (a surrogate only as half of a pair).
#ifndef QUILLOTRAX_FUZZ_JSON_REFERENCE_H_
#define QUILLOTRAX_FUZZ_JSON_REFERENCE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillotrax::fuzzing {

struct JsonValue {
  enum class Kind { kNull, kFalse, kTrue, kNumber, kString, kArray, kObject };

  Kind kind = Kind::kNull;
  // A number: its token as written. A string: its decoded UTF-8 bytes.
  std::string text;
  // An array: its elements. An object: its member values, in order.
  std::vector<JsonValue> items;
  // An object: its member keys, decoded, in order; keys[i] names items[i].
  std::vector<std::string> keys;
};

// The value of the JSON text `text`, or std::nullopt when `text` is not a
// single compact JSON value with nothing before or after it.
std::optional<JsonValue> ParseCompactJson(std::string_view text);

}  // namespace quillotrax::fuzzing

#endif  // QUILLOTRAX_FUZZ_JSON_REFERENCE_H_
