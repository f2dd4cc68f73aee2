/*
 * Checks the two renderings of a PointInTime. TimestampText gives a "T" form ending in Z or
 * ±HH:MM, and TimeText gives a spaced form with ±HHMM and a zone name, which is "UTC" only when
 * the offset is exactly zero. The wall time shown is the seconds plus the offset, and the fraction
 * is cut after its last nonzero digit. Years run past four digits and below year one, and offsets
 * reach 100 hours. PutTimestampText must write the same timestamp into a caller's buffer of
 * kLongestTimestampText bytes.
 */
#include "src/time_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

#include "src/point_in_time.h"

namespace quillotrax {
namespace {

// The seconds field's extremes. With kMaxInt64 and +100:39 the local time lies beyond the int64
// range of seconds, yet the case still renders four days and 4:39 later, on 12-08 at 20:09:07.
constexpr int64_t kMinInt64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxInt64 = std::numeric_limits<int64_t>::max();

TEST(TimeTextsTest, Texts) {
  const struct {
    // Seconds since 1970-01-01T00:00:00 UTC, nanoseconds from 0 to 999999999, then the offset east
    // of UTC in seconds; for example, 7200 shows 10:00 UTC as 12:00+02:00.
    PointInTime point;
    std::string_view timestamp;  // TimestampText
    // A nonzero offset never prints "UTC", even when it rounds to +0000, as with 1 or -45 seconds.
    std::string_view long_form;  // TimeText
  } cases[] = {
      {{1714557600, 0, 0},
       "2024-05-01T10:00:00Z",
       "2024-05-01 10:00:00 +0000 UTC"},
      {{1714557600, 250'000'000, 7200},
       "2024-05-01T12:00:00.25+02:00",
       "2024-05-01 12:00:00.25 +0200 +0200"},
      {{1714557600, 1, -19800},
       "2024-05-01T04:30:00.000000001-05:30",
       "2024-05-01 04:30:00.000000001 -0530 -0530"},
      {kZeroPointInTime, "0001-01-01T00:00:00Z",
       "0001-01-01 00:00:00 +0000 UTC"},
      {{0, 0, 0}, "1970-01-01T00:00:00Z", "1970-01-01 00:00:00 +0000 UTC"},
      {{-2, 500'000'000, 0},
       "1969-12-31T23:59:58.5Z",
       "1969-12-31 23:59:58.5 +0000 UTC"},
      {{253402300800, 999'999'999, 0},
       "10000-01-01T00:00:00.999999999Z",
       "10000-01-01 00:00:00.999999999 +0000 UTC"},
      {{253402300799, 0, 1},  // one second of offset carries into year 10000
       "10000-01-01T00:00:00+00:00",
       "10000-01-01 00:00:00 +0000 +0000"},
      {{327416976550, 0, 0},
       "12345-06-07T08:09:10Z",
       "12345-06-07 08:09:10 +0000 UTC"},
      {{-62319844800, 0, 0},
       "-0005-03-01T12:00:00Z",
       "-0005-03-01 12:00:00 +0000 UTC"},
      {{-62162035201, 0, 0},
       "0000-02-29T23:59:59Z",
       "0000-02-29 23:59:59 +0000 UTC"},
      {{-62167219201, 0, 0},
       "-0001-12-31T23:59:59Z",
       "-0001-12-31 23:59:59 +0000 UTC"},
      {{-377736739200, 0, 0},
       "-10000-01-01T00:00:00Z",
       "-10000-01-01 00:00:00 +0000 UTC"},
      {{1704164645, 0, 362340},  // +99:99
       "2024-01-06T07:43:05+100:39",
       "2024-01-06 07:43:05 +10039 +10039"},
      {{1704164645, 120'000, -362340},
       "2023-12-28T22:25:05.00012-100:39",
       "2023-12-28 22:25:05.00012 -10039 -10039"},
      {{0, 0, 3661},  // the offset's second is dropped from its text
       "1970-01-01T01:01:01+01:01",
       "1970-01-01 01:01:01 +0101 +0101"},
      {{0, 0, -45},
       "1969-12-31T23:59:15-00:00",
       "1969-12-31 23:59:15 -0000 -0000"},
      {{kMaxInt64, 0, 0},
       "292277026596-12-04T15:30:07Z",
       "292277026596-12-04 15:30:07 +0000 UTC"},
      {{kMaxInt64, 999'999'999, 362340},
       "292277026596-12-08T20:09:07.999999999+100:39",
       "292277026596-12-08 20:09:07.999999999 +10039 +10039"},
      {{kMinInt64, 0, 0},
       "-292277022657-01-27T08:29:52Z",
       "-292277022657-01-27 08:29:52 +0000 UTC"},
      {{kMinInt64, 0, -362340},
       "-292277022657-01-23T03:50:52-100:39",
       "-292277022657-01-23 03:50:52 -10039 -10039"},
      // The largest and smallest integers read as milliseconds.
      {{9223372036854775, 807'000'000, 0},
       "292278994-08-17T07:12:55.807Z",
       "292278994-08-17 07:12:55.807 +0000 UTC"},
      {{-9223372036854776, 192'000'000, 0},
       "-292275055-05-16T16:47:04.192Z",
       "-292275055-05-16 16:47:04.192 +0000 UTC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timestamp);
    EXPECT_EQ(TimestampText(c.point), c.timestamp);
    EXPECT_EQ(TimeText(c.point), c.long_form);
    // The room that callers make for the text holds it, the longest too.
    char room[kLongestTimestampText + 1];
    // A sentinel one byte past the room must survive the write, so even the longest case, the
    // kMaxInt64 one with an offset, stays within kLongestTimestampText bytes.
    room[kLongestTimestampText] = '!';
    // The returned pointer is one past the last byte written, so end - room is the text's length.
    const char* end = PutTimestampText(c.point, room);
    EXPECT_EQ(std::string_view(room, end - room), c.timestamp);
    EXPECT_EQ(room[kLongestTimestampText], '!');
    // The long form is held to the same bound for every case here.
    EXPECT_LE(c.long_form.size(), kLongestTimestampText);
  }
}

}  // namespace
}  // namespace quillotrax
