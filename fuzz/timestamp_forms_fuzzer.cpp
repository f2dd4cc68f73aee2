// Fuzzes the reader of date-typed texts. Whatever the text, the point it
// gives keeps the invariants of a point in time (nanoseconds 0 to 999999999,
// an offset of whole minutes up to 99:99, which is 0 exactly when the text
// names no offset or a zero one), and a text that no form takes gives the
// zero point. A text that is taken keeps its date as the first ten characters
// and its fraction as the nanoseconds, and the point's canonical text, and
// that text's variants, read back as the same point.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "src/point_in_time.h"
#include "src/timestamp_forms.h"

namespace quillotrax::fuzzing {
namespace {

constexpr int32_t kLargestOffset = 99 * 3600 + 99 * 60;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text of `point` in its own offset, as YYYY-MM-DD, `separator`,
// HH:MM:SS, the nine digits of a non-zero fraction, and +HH:MM for a
// non-zero offset, hours capped at 99 so that every offset up to 99:99 fits.
// The local year must lie in 0 to 9999.
std::string CanonicalText(const PointInTime& point,
                          std::string_view separator) {
  using std::chrono::days;
  const std::chrono::sys_seconds local{
      std::chrono::seconds{point.seconds + point.offset_seconds}};
  const std::chrono::sys_days day = std::chrono::floor<days>(local);
  const std::chrono::year_month_day date{day};
  const int64_t of_day = (local - day).count();
  char text[64];
  int length = std::snprintf(
      text, sizeof text, "%04d-%02u-%02u%.*s%02d:%02d:%02d",
      static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
      static_cast<unsigned>(date.day()), static_cast<int>(separator.size()),
      separator.data(), static_cast<int>(of_day / 3600),
      static_cast<int>(of_day / 60 % 60), static_cast<int>(of_day % 60));
  if (point.nanoseconds != 0) {
    length += std::snprintf(text + length, sizeof text - length, ".%09d",
                            static_cast<int>(point.nanoseconds));
  }
  if (point.offset_seconds != 0) {
    const int32_t magnitude =
        point.offset_seconds < 0 ? -point.offset_seconds : point.offset_seconds;
    const int32_t hours = magnitude / 3600 < 99 ? magnitude / 3600 : 99;
    length += std::snprintf(text + length, sizeof text - length, "%c%02d:%02d",
                            point.offset_seconds < 0 ? '-' : '+',
                            static_cast<int>(hours),
                            static_cast<int>((magnitude - hours * 3600) / 60));
  }
  return std::string(text, length);
}

// The offset that `text` ends in, as [+-]HH:MM, in seconds; 0 when it ends in
// none. No form without an offset ends in that pattern.
int32_t TrailingOffset(std::string_view text) {
  if (text.size() < 6) return 0;
  const std::string_view tail = text.substr(text.size() - 6);
  if ((tail[0] != '+' && tail[0] != '-') || !IsDigit(tail[1]) ||
      !IsDigit(tail[2]) || tail[3] != ':' || !IsDigit(tail[4]) ||
      !IsDigit(tail[5])) {
    return 0;
  }
  const int32_t magnitude = ((tail[1] - '0') * 10 + (tail[2] - '0')) * 3600 +
                            ((tail[4] - '0') * 10 + (tail[5] - '0')) * 60;
  return tail[0] == '-' ? -magnitude : magnitude;
}

// The nanoseconds of the first fraction in `text`: its first nine digits,
// filled up with zeros; 0 when the text has none.
int32_t FractionNanoseconds(std::string_view text) {
  const size_t point = text.find_first_of(".,");
  if (point == std::string_view::npos) return 0;
  int32_t nanoseconds = 0;
  size_t pos = point + 1;
  for (int digits = 0; digits < 9; ++digits) {
    const bool digit = pos < text.size() && IsDigit(text[pos]);
    nanoseconds = nanoseconds * 10 + (digit ? text[pos++] - '0' : 0);
  }
  return nanoseconds;
}

void CheckAccepted(std::string_view text, const PointInTime& point) {
  FUZZ_CHECK(point.offset_seconds == TrailingOffset(text));
  FUZZ_CHECK(point.nanoseconds == FractionNanoseconds(text));
  const std::string canonical = CanonicalText(point, "T");
  FUZZ_CHECK(canonical.compare(0, 10, text.substr(0, 10)) == 0);
  FUZZ_CHECK(PointInTimeFromText(canonical) == point);
  FUZZ_CHECK(PointInTimeFromText(canonical + "Z") == point);
  FUZZ_CHECK(PointInTimeFromText(CanonicalText(point, "  ")) == point);
}

}  // namespace
}  // namespace quillotrax::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillotrax;
  using namespace quillotrax::fuzzing;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const PointInTime point = PointInTimeFromText(text);

  FUZZ_CHECK(point.nanoseconds >= 0 && point.nanoseconds <= 999'999'999);
  FUZZ_CHECK(point.offset_seconds >= -kLargestOffset &&
             point.offset_seconds <= kLargestOffset);
  FUZZ_CHECK(point.offset_seconds % 60 == 0);
  // One capital Z at the end is dropped before the forms are tried: a second
  // one is then left over, and every form ends in a digit.
  if (text.empty() || text.back() != 'Z') {
    FUZZ_CHECK(PointInTimeFromText(text + "Z") == point);
  }
  FUZZ_CHECK(PointInTimeFromText(text + "ZZ") == kZeroPointInTime);
  std::string_view trimmed = text;
  if (!trimmed.empty() && trimmed.back() == 'Z') trimmed.remove_suffix(1);
  if (trimmed.size() < 10 || !IsDigit(trimmed.back())) {
    FUZZ_CHECK(point == kZeroPointInTime);
  }

  if (point != kZeroPointInTime) CheckAccepted(trimmed, point);
  return 0;
}
