#include "system_error_text.h"

#include <charconv>
#include <iterator>

namespace quillotrax {
namespace {

constexpr const char* kTexts[] = {
#include "system_error_table.inc"
};

}  // namespace

std::string SystemErrorText(int n) {
  if (n > 0 && static_cast<size_t>(n) < std::size(kTexts) &&
      kTexts[n] != nullptr) {
    return kTexts[n];
  }
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  std::string text = "errno ";
  text.append(digits, static_cast<size_t>(end - digits));
  return text;
}

}  // namespace quillotrax
