// Fuzzes ParseInteger against a reference that reads decimal text by
// comparing digit strings, with no arithmetic that could overflow. Every
// input gets exactly the reference's answer: the value, or which of the two
// error texts.
//
// Input: the first byte picks the mode. Below 0xC0 the rest is mapped onto
// an optional sign and digits, so that long runs of digits near the limits
// come up often; otherwise the rest is passed as it is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "src/number_text.h"

namespace quillotrax::fuzzing {
namespace {

struct Expected {
  bool ok;
  int64_t value;           // when ok
  std::string_view error;  // when not ok
};

// Whether the decimal digits `a` exceed the decimal digits `b`; neither has
// leading zeros.
bool Exceeds(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() > b.size();
  return a > b;
}

Expected Reference(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (negative || text.front() == '+')) {
    text.remove_prefix(1);
  }
  // The digits up to the first other character decide a range error first:
  // each digit read only makes the number larger, or leaves it at zero.
  size_t run = 0;
  while (run < text.size() && text[run] >= '0' && text[run] <= '9') ++run;
  std::string_view digits = text.substr(0, run);
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  if (Exceeds(digits, "18446744073709551615")) {
    return {false, 0, kValueOutOfRange};
  }
  if (run == 0 || run != text.size()) return {false, 0, kInvalidSyntax};
  if (Exceeds(digits,
              negative ? "9223372036854775808" : "9223372036854775807")) {
    return {false, 0, kValueOutOfRange};
  }
  // In range: build the value from the digits, negative values downwards
  // so that the smallest one is reached without passing through its
  // positive counterpart.
  int64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + (negative ? -(c - '0') : c - '0');
  }
  return {true, value, {}};
}

// Maps each byte onto "0" to "9" mostly, sometimes "+" or "-" or a letter,
// so that nearly every input is a sign and digits or close to it.
std::string SignAndDigits(const uint8_t* data, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    if (b < 0xF0) {
      text += static_cast<char>('0' + b % 10);
    } else if (b < 0xF8) {
      text += b < 0xF4 ? '-' : '+';
    } else {
      text += static_cast<char>('x' + b % 3);
    }
  }
  return text;
}

}  // namespace
}  // namespace quillotrax::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillotrax;
  using namespace quillotrax::fuzzing;
  if (size == 0) return 0;
  const std::string text =
      data[0] < 0xC0
          ? SignAndDigits(data + 1, size - 1)
          : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  const Result<int64_t> result = ParseInteger(text);
  const Expected want = Reference(text);
  FUZZ_CHECK(result.ok() == want.ok);
  if (want.ok) {
    FUZZ_CHECK(result.value() == want.value);
  } else {
    FUZZ_CHECK(result.error().text() == want.error);
    FUZZ_CHECK(result.error().primary_code() == 0);
  }
  return 0;
}
