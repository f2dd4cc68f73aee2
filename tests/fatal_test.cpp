#include "src/fatal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <exception>

namespace quillotrax {
namespace {

TEST(FatalTest, CrashSignalReportsAndExitsWithStatusTwo) {
  EXPECT_EXIT(
      {
        InstallFatalFaultHandlers();
        raise(SIGSEGV);
      },
      ::testing::ExitedWithCode(2), "fatal error: segmentation violation\n");
}

TEST(FatalTest, TerminateReportsAndExitsWithStatusTwo) {
  EXPECT_EXIT(
      {
        InstallFatalFaultHandlers();
        std::terminate();
      },
      ::testing::ExitedWithCode(2),
      "fatal error: unrecoverable runtime fault\n");
}

}  // namespace
}  // namespace quillotrax
