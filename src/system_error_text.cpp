#include "system_error_text.h"

#include <array>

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
  text += std::to_string(n);
  return text;
}

}  // namespace quillotrax
