#include "value_text.h"

namespace quillotrax {

Result<int64_t> ParseInteger(std::string_view) {
  return Error(std::string(kInvalidSyntax));
}
std::string FloatText(double) { return {}; }
std::string TimestampText(const PointInTime&) { return {}; }
std::string TimeText(const PointInTime&) { return {}; }
std::string QuoteText(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

}  // namespace quillotrax
