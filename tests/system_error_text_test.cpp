/*
 * Checks that SystemErrorText turns error numbers into fixed lower-case English texts, and that
 * numbers with no text, whether a gap in the table or past its end, come out as "errno " followed
 * by the decimal number.
 */
#include "src/system_error_text.h"

#include <gtest/gtest.h>

namespace quillotrax {
namespace {

TEST(SystemErrorTextTest, FixedEnglishTexts) {
  struct Case {
    int n;
    std::string_view want;
  } cases[] = {
      {1, "operation not permitted"},
      {2, "no such file or directory"},
      {5, "input/output error"},
      {12, "cannot allocate memory"},
      {13, "permission denied"},
      {20, "not a directory"},
      {21, "is a directory"},
      {23, "too many open files in system"},
      {24, "too many open files"},
      {36, "file name too long"},
      {40, "too many levels of symbolic links"},
      {73, "RFS specific error"},
      {116, "stale NFS file handle"},
      {132, "operation not possible due to RF-kill"},
      // Unassigned on Linux, and everything past the table.
      {41, "errno 41"},
      {58, "errno 58"},
      {133, "errno 133"},
      {200, "errno 200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // The texts are compared whole, so any change in wording or letter case fails the case.
    EXPECT_EQ(SystemErrorText(c.n), c.want);
  }
}

}  // namespace
}  // namespace quillotrax
