#include "src/fatal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <exception>
#include <ostream>
#include <string>
#include <string_view>

namespace quillotrax {
namespace {

// Matches a standard error that begins with `message`, byte for byte: the
// report's message, which the stack trace follows.
class BeginsWith final
    : public ::testing::MatcherInterface<const std::string&> {
 public:
  explicit BeginsWith(std::string_view message) : message_(message) {}

  bool MatchAndExplain(const std::string& text,
                       ::testing::MatchResultListener*) const override {
    return text.compare(0, message_.size(), message_) == 0;
  }
  void DescribeTo(std::ostream* os) const override {
    *os << "begins with " << ::testing::PrintToString(message_);
  }

 private:
  std::string message_;
};

// Each fault that the handlers catch, how to cause it, and the whole
// message that the report begins with.
struct FatalCase {
  const char* fault;
  void (*cause)();
  std::string_view message;
};

constexpr FatalCase kFatalCases[] = {
    {"SIGSEGV", [] { raise(SIGSEGV); },
     "fatal error: segmentation violation\n"},
    {"SIGBUS", [] { raise(SIGBUS); }, "fatal error: bus error\n"},
    {"SIGILL", [] { raise(SIGILL); }, "fatal error: illegal instruction\n"},
    {"SIGFPE", [] { raise(SIGFPE); },
     "fatal error: floating-point exception\n"},
    {"SIGABRT", [] { raise(SIGABRT); }, "fatal error: aborted\n"},
    {"std::terminate", [] { std::terminate(); },
     "fatal error: unrecoverable runtime fault\n"},
};

TEST(FatalTest, EachFaultReportsItsMessageAndExitsWithStatusTwo) {
  for (const FatalCase& c : kFatalCases) {
    SCOPED_TRACE(c.fault);
    EXPECT_EXIT(
        {
          InstallFatalFaultHandlers();
          c.cause();
        },
        ::testing::ExitedWithCode(2),
        ::testing::MakeMatcher(new BeginsWith(c.message)));
  }
}

}  // namespace
}  // namespace quillotrax
