#include "src/diagnostic_log.h"

#include <gtest/gtest.h>

#include "tests/fixture_db.h"

namespace quillotrax {
namespace {

using std::chrono::nanoseconds;

constexpr LocalDateTime kMarch5{2024, 3, 5, 7, 8, 9};
constexpr SourcePosition kRead{"quillotrax/main.cpp", 42};
constexpr std::string_view kStatement = "SELECT * FROM `clients`";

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
    AppendEntryHeader(c.time, header);
    EXPECT_EQ(header, c.want);
  }
}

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

TEST(DiagnosticLogTest, OpenFailureEntry) {
  EXPECT_EQ(OpenFailureEntry(kMarch5, {"quillotrax/main.cpp", 37},
                             "failed to initialize database, got error "
                             "unable to open database file: no such file or "
                             "directory"),
            "\r\n2024/03/05 07:08:09 \x1b[35mquillotrax/main.cpp:37\n"
            "\x1b[0m\x1b[31m[error] \x1b[0mfailed to initialize database, "
            "got error unable to open database file: no such file or "
            "directory\n");
}

TEST(DiagnosticLogTest, MessageEndingInLineFeedGetsNoSecondOne) {
  const std::string entry = OpenFailureEntry(kMarch5, kRead, "broken\n");
  EXPECT_EQ(entry.substr(entry.size() - 11), "\x1b[0mbroken\n");
}

TEST(DiagnosticLogTest, StatementErrorEntry) {
  CollectedError errors;
  errors.Add("no such table: clients");
  EXPECT_EQ(StatementEntry(kMarch5, kRead, nanoseconds(14'000), kStatement, 0,
                           errors),
            "\r\n2024/03/05 07:08:09 \x1b[31;1mquillotrax/main.cpp:42 "
            "\x1b[35;1mno such table: clients\n\x1b[0m\x1b[33m[0.014ms] "
            "\x1b[34;1m[rows:0]\x1b[0m SELECT * FROM `clients`\n");
}

TEST(DiagnosticLogTest, SlowStatementEntryOfTheWorkedExample) {
  EXPECT_EQ(StatementEntry(kMarch5, kRead, nanoseconds(250'123'456),
                           kStatement, 3, CollectedError()),
            "\r\n2024/03/05 07:08:09 \x1b[32mquillotrax/main.cpp:42 "
            "\x1b[33mSLOW SQL >= 200ms\n\x1b[0m\x1b[31;1m[250.123ms] "
            "\x1b[33m[rows:3]\x1b[35m SELECT * FROM `clients`\x1b[0m\n");
}

TEST(DiagnosticLogTest, SlowMeansStrictlyAboveTwoHundredMilliseconds) {
  const CollectedError none;
  EXPECT_EQ(StatementEntry(kMarch5, kRead, nanoseconds(200'000'000),
                           kStatement, 1, none),
            "");
  const std::string slow = StatementEntry(
      kMarch5, kRead, nanoseconds(200'000'001), kStatement, 1, none);
  EXPECT_NE(slow.find("SLOW SQL >= 200ms"), std::string::npos);
  EXPECT_NE(slow.find("[200.000ms] "), std::string::npos);
}

TEST(DiagnosticLogTest, ErrorWinsOverSlow) {
  CollectedError errors;
  errors.Add("database is locked");
  const std::string entry = StatementEntry(
      kMarch5, kRead, nanoseconds(5'000'123'456), kStatement, 0, errors);
  EXPECT_EQ(entry.find("SLOW"), std::string::npos);
  EXPECT_NE(entry.find("\x1b[35;1mdatabase is locked\n"), std::string::npos);
  EXPECT_NE(entry.find("[5000.123ms] "), std::string::npos);
}

TEST(DiagnosticLogTest, ErrorTextWithLineFeedsIsWrittenUnchanged) {
  CollectedError errors;
  errors.Add("first\nsecond");
  const std::string entry = StatementEntry(kMarch5, kRead, nanoseconds(0),
                                           kStatement, 2, errors);
  EXPECT_NE(entry.find("\x1b[35;1mfirst\nsecond\n\x1b[0m"), std::string::npos);
}

TEST(DiagnosticLogTest, LogErrorWritesOneEntryToStandardOutput) {
  testing::StdoutCapture capture;
  LogError(kRead, "failed to initialize database, got error ",
           "file is not a database");
  const std::string out = capture.Text();
  ASSERT_GE(out.size(), 22u);
  EXPECT_EQ(out.substr(0, 2), "\r\n");
  EXPECT_EQ(out.substr(22),
            "\x1b[35mquillotrax/main.cpp:42\n\x1b[0m\x1b[31m[error] "
            "\x1b[0mfailed to initialize database, got error file is not a "
            "database\n");
}

TEST(DiagnosticLogTest, LogStatementWritesNothingForAQuickCleanRead) {
  testing::StdoutCapture capture;
  LogStatement(kRead, MonotonicClock::now(), kStatement, 5, CollectedError());
  EXPECT_EQ(capture.Text(), "");
}

TEST(DiagnosticLogTest, LogStatementMeasuresFromTheStartTime) {
  testing::StdoutCapture capture;
  LogStatement(kRead, MonotonicClock::now() - std::chrono::seconds(1),
               kStatement, 5, CollectedError());
  EXPECT_NE(capture.Text().find("SLOW SQL >= 200ms"), std::string::npos);
}

}  // namespace
}  // namespace quillotrax
