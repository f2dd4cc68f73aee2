#include "src/output.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/fixture_db.h"

namespace quillotrax {
namespace {

using testing::StdoutCapture;

// Pieces of random sizes, some empty, with bytes that tell their position
// apart; `joined` receives them joined.
std::vector<std::string> RandomPieces(size_t count, size_t most,
                                      std::string& joined) {
  std::mt19937 random(static_cast<unsigned>(count));
  std::uniform_int_distribution<size_t> length(0, most);
  std::vector<std::string> pieces;
  for (size_t i = 0; i < count; ++i) {
    std::string piece(i % 7 == 0 ? 0 : length(random), '\0');
    for (size_t j = 0; j < piece.size(); ++j) {
      piece[j] = static_cast<char>((joined.size() + j) % 253);
    }
    joined += piece;
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

std::vector<std::string_view> Views(const std::vector<std::string>& pieces) {
  return {pieces.begin(), pieces.end()};
}

// More pieces than one request may carry go out in several, in order.
TEST(WriteOutputTest, ManyPiecesGoOutInOrder) {
  std::string want;
  const std::vector<std::string> pieces = RandomPieces(2'500, 300, want);
  StdoutCapture capture;
  const WriteOutcome outcome = WriteOutput(Views(pieces));
  EXPECT_EQ(outcome.error, 0);
  EXPECT_EQ(outcome.written, want.size());
  EXPECT_TRUE(capture.Text() == want);
}

TEST(WriteOutputTest, NothingToWrite) {
  StdoutCapture capture;
  const std::vector<std::string_view> empty_pieces = {"", ""};
  EXPECT_EQ(WriteOutput(empty_pieces).written, 0u);
  EXPECT_EQ(WriteOutput(std::string_view()).written, 0u);
  EXPECT_EQ(capture.Text(), "");
}

// A non-blocking pipe that its reader empties slowly takes part of a request
// at a time, cut anywhere in a piece; the writer waits and goes on.
TEST(WriteOutputTest, PartialWritesToASlowNonBlockingPipe) {
  std::string want;
  const std::vector<std::string> pieces = RandomPieces(600, 20'000, want);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  std::string got;
  std::thread reader([&] {
    char buffer[7'000];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
      got.append(buffer, static_cast<size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const int saved = dup(STDOUT_FILENO);
  dup2(fds[1], STDOUT_FILENO);
  close(fds[1]);
  const WriteOutcome outcome = WriteOutput(Views(pieces));
  dup2(saved, STDOUT_FILENO);  // closes the last write end
  close(saved);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(outcome.error, 0);
  EXPECT_EQ(outcome.written, want.size());
  EXPECT_TRUE(got == want) << got.size() << " of " << want.size() << " bytes";
}

// Any other error drops the rest of the text and is returned.
TEST(WriteOutputTest, FailedWriteDropsTheRest) {
  const int full = open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  const int saved = dup(STDOUT_FILENO);
  dup2(full, STDOUT_FILENO);
  close(full);
  const std::vector<std::string_view> pieces = {"abc", "def"};
  const WriteOutcome outcome = WriteOutput(pieces);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(outcome.error, ENOSPC);
  EXPECT_EQ(outcome.written, 0u);
}

}  // namespace
}  // namespace quillotrax
