/*
 * Checks the text of diagnostic log entries: the timestamp header, elapsed milliseconds,
 * open-failure entries, and the entries of finished reads that either collected errors or ran
 * slow. The formatting functions get a fixed LocalDateTime and SourcePosition, so their output can
 * be compared byte for byte with literal strings. LogError and LogStatement write to standard
 * output instead; it is captured, and their varying fields are masked before the comparison.
 */
#include "src/diagnostic_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fixture_db.h"
#include "tests/masked_entries.h"

namespace quillotrax {
namespace {

using std::chrono::nanoseconds;

// Fixed time and position shared by the cases, so the expected header and position text never
// change between runs.
constexpr LocalDateTime kMarch5{2024, 3, 5, 7, 8, 9};
constexpr SourcePosition kRead{"quillotrax/main.cpp", 42};
// The statement text that every statement entry repeats at its end.
constexpr std::string_view kStatement = "SELECT * FROM `clients`";

// A header is a carriage return and line feed, then year/month/day hours:minutes:seconds and a
// space. The year is padded to four digits but never cut: 999 gives 0999, and 12345 stays 12345.
TEST(DiagnosticLogTest, HeaderPadsEveryFieldAndTheYearToFourDigits) {
  struct Case {
    LocalDateTime time;
    std::string_view want;
  } cases[] = {
      {kMarch5, "\r\n2024/03/05 07:08:09 "},
      {{2024, 12, 31, 0, 0, 0}, "\r\n2024/12/31 00:00:00 "},
      {{999, 1, 1, 23, 59, 59}, "\r\n0999/01/01 23:59:59 "},
      {{12345, 6, 7, 8, 9, 10}, "\r\n12345/06/07 08:09:10 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    std::string header;
    // AppendEntryHeader appends to its argument, so starting from an empty string leaves the
    // header alone.
    AppendEntryHeader(c.time, header);
    EXPECT_EQ(header, c.want);
  }
}

// Nanoseconds are written as milliseconds with three decimals. 250'123'456 ns is 250.123456 ms and
// prints as 250.123. 62'500 ns is 0.0625 ms, an exact half, so it rounds to even and gives 0.062,
// while 187'500 ns gives 0.188.
TEST(DiagnosticLogTest, ElapsedMillisecondsHaveThreeRoundedDecimals) {
  struct Case {
    int64_t ns;
    std::string_view want;
  } cases[] = {
      {0, "0.000"},
      {400, "0.000"},
      {2'500, "0.003"},  // just above the half in binary
      {42'000, "0.042"},
      {62'500, "0.062"},  // exact half: to even
      {187'500, "0.188"},
      {200'000'001, "200.000"},
      {250'123'456, "250.123"},
      {1'234'567'890, "1234.568"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ns);
    std::string text;
    AppendElapsedMilliseconds(nanoseconds(c.ns), text);
    EXPECT_EQ(text, c.want);
  }
}

// The header of every entry at kMarch5.
constexpr std::string_view kHeader = "\r\n2024/03/05 07:08:09 ";

// An open-failure entry is the header, the source position, an error label and the message, set
// between fixed escape sequences and closed by exactly one line feed.
TEST(DiagnosticLogTest, OpenFailureEntries) {
  const struct {
    const char* label;
    std::string_view message;
    std::string_view want_after_header;
  } cases[] = {
      {"one line",
       "failed to initialize database, got error unable to open database "
       "file: no such file or directory",
       "\x1b[35mquillotrax/main.cpp:42\n\x1b[0m\x1b[31m[error] "
       "\x1b[0mfailed to initialize database, got error unable to open "
       "database file: no such file or directory\n"},
      // A message that ends in a line feed gets no second one.
      {"ending in a line feed", "broken\n",
       "\x1b[35mquillotrax/main.cpp:42\n\x1b[0m\x1b[31m[error] "
       "\x1b[0mbroken\n"},
      // Nothing is escaped: line feeds stand in the entry as they are.
      {"with line feeds", "first\nsecond\r\nthird",
       "\x1b[35mquillotrax/main.cpp:42\n\x1b[0m\x1b[31m[error] "
       "\x1b[0mfirst\nsecond\r\nthird\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(OpenFailureEntry(kMarch5, kRead, c.message),
              std::string(kHeader) + std::string(c.want_after_header));
  }
}

// The entry of a finished read: an error entry whenever the read collected
// errors, else a slow-statement entry above 200 ms, else nothing.
TEST(DiagnosticLogTest, StatementEntries) {
  // An empty expectation means StatementEntry returns an empty string. 200'000'000 ns is not slow
  // because the test is strictly above 200 ms. 200'000'001 ns is slow, and it prints as 200.000
  // after rounding.
  const struct {
    const char* label;
    int64_t elapsed_ns;
    int64_t rows;
    std::vector<std::string_view> errors;
    std::string_view want_after_header;  // empty: no entry at all
  } cases[] = {
      {"error",
       14'000,
       0,
       {"no such table: clients"},
       "\x1b[31;1mquillotrax/main.cpp:42 \x1b[35;1mno such table: "
       "clients\n\x1b[0m\x1b[33m[0.014ms] \x1b[34;1m[rows:0]\x1b[0m "
       "SELECT * FROM `clients`\n"},
      {"errors joined",
       0,
       2,
       {"first\nsecond", "third"},
       "\x1b[31;1mquillotrax/main.cpp:42 \x1b[35;1mfirst\nsecond; "
       "third\n\x1b[0m\x1b[33m[0.000ms] \x1b[34;1m[rows:2]\x1b[0m "
       "SELECT * FROM `clients`\n"},
      {"error wins over slow",
       5'000'123'456,
       0,
       {"database is locked"},
       "\x1b[31;1mquillotrax/main.cpp:42 \x1b[35;1mdatabase is "
       "locked\n\x1b[0m\x1b[33m[5000.123ms] \x1b[34;1m[rows:0]\x1b[0m "
       "SELECT * FROM `clients`\n"},
      {"slow",
       250'123'456,
       3,
       {},
       "\x1b[32mquillotrax/main.cpp:42 \x1b[33mSLOW SQL >= "
       "200ms\n\x1b[0m\x1b[31;1m[250.123ms] \x1b[33m[rows:3]\x1b[35m "
       "SELECT * FROM `clients`\x1b[0m\n"},
      {"just slow",
       200'000'001,
       1,
       {},
       "\x1b[32mquillotrax/main.cpp:42 \x1b[33mSLOW SQL >= "
       "200ms\n\x1b[0m\x1b[31;1m[200.000ms] \x1b[33m[rows:1]\x1b[35m "
       "SELECT * FROM `clients`\x1b[0m\n"},
      {"exactly the threshold", 200'000'000, 1, {}, ""},
      {"quick", 1'000, 1, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Errors are added in order, and the entry joins them with "; " while keeping their own line
    // feeds, as in "first\nsecond; third".
    CollectedError errors;
    for (const std::string_view error : c.errors) errors.Add(error);
    const std::string want =
        c.want_after_header.empty()
            ? ""
            : std::string(kHeader) + std::string(c.want_after_header);
    EXPECT_EQ(StatementEntry(kMarch5, kRead, nanoseconds(c.elapsed_ns),
                             kStatement, c.rows, errors),
              want);
  }
}

// LogError puts its prefix and the error text together as the message of a single open-failure
// entry. The text is compared only after masking, so the result does not depend on when the test
// runs.
TEST(DiagnosticLogTest, LogErrorWritesOneEntryToStandardOutput) {
  testing::StdoutCapture capture;
  LogError(kRead, "failed to initialize database, got error ",
           "file is not a database");
  EXPECT_EQ(testing::MaskVolatileFields(capture.Text()),
            testing::MaskedOpenFailureEntry("quillotrax/main.cpp:42",
                                            "file is not a database"));
}

// The elapsed time runs from the start time to the call, less the time
// excluded from the read; only what remains counts against the threshold.
TEST(DiagnosticLogTest, LogStatementMeasuresFromTheStartLessTheExcludedTime) {
  using std::chrono::milliseconds;
  // The slow entry expected for the 5 rows passed below; in its masked form the exact elapsed time
  // does not matter.
  const std::string slow =
      testing::MaskedSlowStatementEntry("quillotrax/main.cpp:42", 5);
  // 1000 ms since the start less 900 ms excluded leaves about 100 ms, which is under the 200 ms
  // threshold, so there is no entry. Less 500 ms leaves about 500 ms, which is above it.
  const struct {
    const char* name;
    milliseconds since_start;
    milliseconds excluded;
    std::string want;
  } cases[] = {
      {"quick", milliseconds(0), milliseconds(0), ""},
      {"slow", milliseconds(1000), milliseconds(0), slow},
      {"slow only by excluded time", milliseconds(1000), milliseconds(900), ""},
      {"slow beyond excluded time", milliseconds(1000), milliseconds(500),
       slow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::StdoutCapture capture;
    // Setting the start time back by since_start makes the measured time at least that long.
    LogStatement(kRead, MonotonicClock::now() - c.since_start, c.excluded,
                 kStatement, 5, CollectedError());
    EXPECT_EQ(testing::MaskVolatileFields(capture.Text()), c.want);
  }
}

}  // namespace
}  // namespace quillotrax
