// A small, strict reader of compact JSON text, kept apart from the encoder
// it checks: the unit tests, the end-to-end tests and the fuzz targets all
// read the library's JSON with it. It takes exactly the grammar of RFC 8259
// with these limits, each of which the encoder's text keeps:
//   - no white space between tokens (the encoder writes compact text);
//   - strings in well-formed UTF-8 (by tests/utf8_check.h, not by the
//     library's decoder), control characters escaped, and every \u escape a
//     Unicode scalar value: a surrogate only as half of a pair;
//   - numbers only as integers that fit in a signed 64-bit integer: no
//     fraction, no exponent, no leading zero;
//   - nesting at most 64 deep.
// It includes no header of the library, so that the fuzz targets can compile
// it as well.
#ifndef QUILLOTRAX_TESTS_JSON_CHECK_H_
#define QUILLOTRAX_TESTS_JSON_CHECK_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillotrax::testing {

struct JsonValue {
  enum class Kind { kNull, kFalse, kTrue, kInteger, kString, kArray, kObject };

  Kind kind = Kind::kNull;
  // An integer: its token as written. A string: its decoded UTF-8 bytes.
  std::string text;
  // An integer: its value.
  int64_t integer = 0;
  // An array: its elements. An object: its member values, in order.
  std::vector<JsonValue> items;
  // An object: its member keys, decoded, in order; keys[i] names items[i].
  std::vector<std::string> keys;

  // The value of the first member named `key`; null when there is none or
  // this is no object.
  const JsonValue* Member(std::string_view key) const;
};

// The value of the JSON text `text`, or std::nullopt when `text` is not a
// single compact JSON value within the limits above, with nothing before or
// after it. On failure, unless `error` is null, sets `*error` to the reason
// and the byte offset at which reading stopped, for example "expected ':'
// at byte 4"; on success leaves `*error` untouched.
std::optional<JsonValue> ParseCompactJson(std::string_view text,
                                          std::string* error = nullptr);

}  // namespace quillotrax::testing

#endif  // QUILLOTRAX_TESTS_JSON_CHECK_H_
