#include "src/timestamp_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "tests/point_in_time_printer.h"

namespace quillotrax {

namespace {

using namespace std::string_view_literals;

constexpr int64_t kJan2 = 1'704'153'600;  // 2024-01-02T00:00:00 UTC
constexpr int64_t kJan2At030405 = kJan2 + 3 * 3600 + 4 * 60 + 5;

TEST(PointInTimeFromIntegerTest, SecondsUpToTenToTheTwelfthThenMilliseconds) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const struct {
    int64_t v;
    PointInTime want;
  } cases[] = {
      {0, {0, 0, 0}},
      {-1, {-1, 0, 0}},
      {1'700'000'000, {1'700'000'000, 0, 0}},          // 2023-11-14T22:13:20
      {1'700'000'000'000, {1'700'000'000, 0, 0}},      // the same, in ms
      {1'000'000'000'000, {1'000'000'000'000, 0, 0}},  // 33658-09-27T01:46:40
      {-1'000'000'000'000, {-1'000'000'000'000, 0, 0}},
      {1'000'000'000'001,
       {1'000'000'000, 1'000'000, 0}},  // 2001-09-09T01:46:40.001
      {-1'000'000'000'001,
       {-1'000'000'001, 999'000'000, 0}},  // 1938-04-24T22:13:19.999
      {-1'000'000'001'500, {-1'000'000'002, 500'000'000, 0}},
      {kMax, {9'223'372'036'854'775, 807'000'000, 0}},
      {kMin, {-9'223'372'036'854'776, 192'000'000, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(PointInTimeFromInteger(c.v), c.want);
  }
}

TEST(PointInTimeFromTextTest, AcceptedForms) {
  const struct {
    std::string_view text;
    PointInTime want;
  } cases[] = {
      // The date alone, with month lengths and leap years.
      {"2024-02-29", {1'709'164'800, 0, 0}},
      {"2000-02-29", {951'782'400, 0, 0}},
      {"0000-02-29", {-62'162'121'600, 0, 0}},
      {"0000-01-01", {-62'167'219'200, 0, 0}},
      {"0001-01-01", {-62'135'596'800, 0, 0}},
      {"2024-02-29Z", {1'709'164'800, 0, 0}},
      {"2024-01-02", {kJan2, 0, 0}},
      // Seconds, without offset, after blanks or "T".
      {"2024-01-02 03:04:05", {kJan2At030405, 0, 0}},
      {"2024-01-02T03:04:05", {kJan2At030405, 0, 0}},
      {"2024-01-02T03:04:05Z", {kJan2At030405, 0, 0}},
      {"2024-01-02    03:04:05", {kJan2At030405, 0, 0}},
      {"2024-01-02 3:04:05", {kJan2At030405, 0, 0}},
      {"2024-01-02T3:04:05", {kJan2At030405, 0, 0}},
      {"9999-12-31T23:59:59.999999999", {253'402'300'799, 999'999'999, 0}},
      {"1969-12-31 23:59:59.5", {-1, 500'000'000, 0}},
      // Fractions: "." or ",", one or more digits, truncated to nine.
      {"2024-01-02T03:04:05,5", {kJan2At030405, 500'000'000, 0}},
      {"2024-01-02T03:04:05.000000001", {kJan2At030405, 1, 0}},
      {"2024-01-02T03:04:05.123456789", {kJan2At030405, 123'456'789, 0}},
      {"2024-01-02T03:04:05.1234567891", {kJan2At030405, 123'456'789, 0}},
      {"2024-01-02T03:04:05.0000000009999", {kJan2At030405, 0, 0}},
      {"2024-01-02 03:04:05.25Z", {kJan2At030405, 250'000'000, 0}},
      // Hours and minutes only.
      {"2024-01-02 03:04", {kJan2At030405 - 5, 0, 0}},
      {"2024-01-02 3:04", {kJan2At030405 - 5, 0, 0}},
      {"2024-01-02T03:04Z", {kJan2At030405 - 5, 0, 0}},
      {"2024-01-02  23:59", {kJan2 + 23 * 3600 + 59 * 60, 0, 0}},
      // Offsets: the instant is the local time minus the offset.
      {"2024-01-02 03:04:05.123456789999+02:00",
       {kJan2At030405 - 7200, 123'456'789, 7200}},
      {"2024-01-02T03:04:05-05:30", {kJan2At030405 + 19'800, 0, -19'800}},
      {"2024-01-02T03:04:05+01:00Z", {kJan2At030405 - 3600, 0, 3600}},
      {"2024-01-02T03:04:05,5+01:00",
       {kJan2At030405 - 3600, 500'000'000, 3600}},
      {"2024-01-02 3:04:05+00:01", {kJan2At030405 - 60, 0, 60}},
      {"2024-01-02T03:04:05+99:99", {kJan2At030405 - 362'340, 0, 362'340}},
      {"2024-01-02T03:04:05-99:99", {kJan2At030405 + 362'340, 0, -362'340}},
      {"2024-01-02T03:04:05+00:00", {kJan2At030405, 0, 0}},
      {"2024-01-02T03:04:05-00:00", {kJan2At030405, 0, 0}},
      // The plain shape YYYY-MM-DD hh:mm:ss at the ends of its fields.
      {"0000-02-29 00:00:00", {-62'162'121'600, 0, 0}},
      {"2024-02-29T23:59:59", {1'709'164'800 + 86'399, 0, 0}},
      {"9999-12-31 23:59:59", {253'402'300'799, 0, 0}},
      {"1970-01-01T00:00:00Z", {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(PointInTimeFromText(c.text), c.want);
  }
}

TEST(PointInTimeFromTextTest, EverythingElseIsTheZeroTime) {
  const std::string_view cases[] = {
      "", "Z", "ZZ",
      // Dates that do not exist or are not written with the exact digits.
      "2023-02-29", "1900-02-29", "2024-04-31", "2024-00-10", "2024-13-01",
      "2024-01-00", "2024-01-32", "2024-1-2", "2024-01-2", "24-01-02",
      "02-01-2024", "20240-01-02", "2024/01/02", "+2024-01-02", "-2024-01-02",
      "1700000000", "1700000000000",
      // Separators: only U+0020 blanks or a capital T; nothing around.
      "2024-01-02\t03:04:05", "2024-01-02t03:04:05", "2024-01-02T 03:04:05",
      "2024-01-0203:04:05", "2024-01-02T", "2024-01-02 ", " 2024-01-02",
      "2024-01-02 03:04:05 ", "2024-01-02 03:04:05Z ",
      // Times of day out of range or with the wrong digits.
      "2024-01-02 24:00:00", "2024-01-02 23:60:00", "2024-01-02 23:59:60",
      "2023-02-29 10:00:00", "1900-02-29T10:00:00", "2024-13-01 10:00:00",
      "2024-00-01 10:00:00", "2024-01-00T10:00:00", "2024-01-0a 10:00:00",
      "2024-01-02X03:04:05", "2024-01-02 03-04-05", "2024-01-02 03:04:0\xB5",
      "2024-01-02 007:05", "2024-01-02 03:4", "2024-01-02 03:04:5",
      "2024-01-02 03", "2024-01-02 03:", "2024-01-02 :04", "2024-01-02 03:04:",
      // Fractions only directly after the seconds, with a digit.
      "2024-01-02T03:04:05.", "2024-01-02T03:04:05,", "2024-01-02T03:04:05.Z",
      "2024-01-02T03:04:05.+01:00", "2024-01-02 03:04.5", "2024-01-02.5",
      "2024-01-02T03:04:05.5.5",
      // Trailing letters: one capital Z only.
      "2024-01-02T03:04:05z", "2024-01-02T03:04:05ZZ",
      "2024-01-02T03:04:05+01:00ZZ", "2024-01-02T03:04:05Z+01:00",
      "2024-01-02T03:04:05UTC",
      // Offsets: +HH:MM directly after the seconds, nowhere else.
      "2024-01-02 03:04:05 +01:00", "2024-01-02 03:04+01:00",
      "2024-01-02+01:00", "2024-01-02T03:04:05+1:00",
      "2024-01-02T03:04:05+01:0", "2024-01-02T03:04:05+0100",
      "2024-01-02T03:04:05+01", "2024-01-02T03:04:05+01:00:00",
      "2024-01-02T03:04:05+01:00+01:00", "2024-01-02T03:04:05-",
      "2024-01-02T03:04:05+",
      // Bytes that are no digits of ours.
      "\xEF\xBC\x92"
      "024-01-02",  // a fullwidth digit two
      "2024-01-02\0"sv, "2024-01-02 03:04:05\0"sv,
      "\0"
      "2024-01-02"sv,
      "2024-01-02\xC2\xA0"
      "03:04:05",  // a no-break space
  };
  for (const std::string_view text : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    EXPECT_EQ(PointInTimeFromText(text), kZeroPointInTime);
  }
}

// Each prefix is copied to a buffer of its own size, so that a read past
// the end shows under the address sanitizer. Only the prefixes that end
// after the date, the minutes, the seconds, a fraction digit, the offset or
// the Z form a text.
TEST(PointInTimeFromTextTest, EveryPrefixIsReadWithinItsLength) {
  const std::string_view whole = "2024-01-02T03:04:05.123456789+02:00Z";
  const std::set<size_t> accepted = {10, 16, 19, 21, 22, 23, 24,
                                     25, 26, 27, 28, 29, 35, 36};
  for (size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE(std::string(whole.substr(0, length)));
    const auto buffer = std::make_unique<char[]>(length);
    std::copy_n(whole.data(), length, buffer.get());
    const PointInTime t =
        PointInTimeFromText(std::string_view(buffer.get(), length));
    EXPECT_EQ(t != kZeroPointInTime, accepted.count(length) == 1);
  }
}

}  // namespace
}  // namespace quillotrax
