/*
 * Looks an error number up in a generated table of fixed texts; zero, negative, out-of-range
 * numbers and null entries get "errno N" instead.
 */
#include "system_error_text.h"

#include <iterator>

#include "decimal.h"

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
  std::string text = "errno ";
  AppendDecimal(n, text);
  return text;
}

}  // namespace quillotrax
