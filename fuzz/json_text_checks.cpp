#include "fuzz/json_text_checks.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "fuzz/fuzz_check.h"
#include "tests/utf8_check.h"

namespace quillotrax::fuzzing {
namespace {

using testing::JsonValue;

bool IsLowerHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Whether the character `value` of a \u escape is one that must be escaped
// and has no shorter escape.
bool TakesUnicodeEscape(char32_t value) {
  switch (value) {
    case '\b':
    case '\t':
    case '\n':
    case '\f':
    case '\r':
      return false;
    case '<':
    case '>':
    case '&':
    case 0x2028:
    case 0x2029:
    case 0xFFFD:
      return true;
    default:
      return value < 0x20;
  }
}

// Checks the escape whose letter is `json[*pos]` and moves `*pos` to its
// last character. Gives the escaped character for \u, else 0.
char32_t CheckEscape(std::string_view json, size_t* pos) {
  const char letter = json[*pos];
  if (letter != 'u') {
    FUZZ_CHECK(std::string_view("\"\\btnfr").find(letter) !=
               std::string_view::npos);
    return 0;
  }
  char32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const char digit = json[++*pos];
    FUZZ_CHECK(IsLowerHex(digit));
    value = value * 16 + (digit <= '9' ? digit - '0' : digit - 'a' + 10);
  }
  FUZZ_CHECK(TakesUnicodeEscape(value));
  return value;
}

}  // namespace

JsonValue CheckJsonText(std::string_view json) {
  FUZZ_CHECK(testing::IsWellFormedUtf8(json));
  FUZZ_CHECK(json.find('\n') == std::string_view::npos);
  FUZZ_CHECK(json.find('\r') == std::string_view::npos);
  std::string error;
  std::optional<JsonValue> value = testing::ParseCompactJson(json, &error);
  if (!value.has_value()) std::fprintf(stderr, "%s\n", error.c_str());
  FUZZ_CHECK(value.has_value());
  return *std::move(value);
}

size_t CheckStringForms(std::string_view json) {
  size_t replacements = 0;
  bool in_string = false;
  for (size_t pos = 0; pos < json.size(); ++pos) {
    const char c = json[pos];
    if (!in_string) {
      in_string = c == '"';
    } else if (c == '"') {
      in_string = false;
    } else if (c == '\\') {
      ++pos;
      if (CheckEscape(json, &pos) == 0xFFFD) ++replacements;
    } else {
      FUZZ_CHECK(c != '<' && c != '>' && c != '&');
      // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
      FUZZ_CHECK(!(c == '\xE2' && json[pos + 1] == '\x80' &&
                   (json[pos + 2] == '\xA8' || json[pos + 2] == '\xA9')));
    }
  }
  return replacements;
}

}  // namespace quillotrax::fuzzing
