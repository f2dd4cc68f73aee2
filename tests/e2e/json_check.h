// A small, strict JSON reader for checking the tool's output: RFC 8259
// grammar, well-formed UTF-8 in strings, no unpaired surrogate escapes, and,
// since the tool writes compact JSON, no white space between tokens.
#ifndef QUILLOTRAX_TESTS_E2E_JSON_CHECK_H_
#define QUILLOTRAX_TESTS_E2E_JSON_CHECK_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillotrax::e2e {

struct JsonValue {
  enum class Kind { kNull, kTrue, kFalse, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  std::string text;               // a number's literal, or a string decoded
  std::vector<std::string> keys;  // an object's keys, decoded, in order
  std::vector<JsonValue> items;   // an array's items, or an object's values

  // The value of the first member named `key`; null when there is none or
  // this is no object.
  const JsonValue* Member(std::string_view key) const;
};

// Parses the whole of `text` as one compact JSON value. On failure returns
// nothing and sets `error` to the reason and the byte offset.
std::optional<JsonValue> ParseCompactJson(std::string_view text,
                                          std::string& error);

}  // namespace quillotrax::e2e

#endif  // QUILLOTRAX_TESTS_E2E_JSON_CHECK_H_
