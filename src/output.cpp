#include "output.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>

namespace quillotrax {
namespace {

constexpr size_t kMaxRequest = size_t{1} << 30;
constexpr int kMaxPiecesPerRequest = 1024;  // the system's IOV_MAX

// Ends the process as a write to a gone reader does by default.
[[noreturn]] void DieOfSigpipe() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);  // delivers a pending one
  raise(SIGPIPE);
  _exit(128 + SIGPIPE);  // not reached: the default action ends the process
}

// Waits until descriptor 1 can take more bytes.
void WaitUntilWritable() {
  pollfd target = {STDOUT_FILENO, POLLOUT, 0};
  while (poll(&target, 1, -1) < 0 && errno == EINTR) {
  }
}

// Where the writing of a text stands: in piece `piece`, at byte `offset`.
struct Position {
  size_t piece = 0;
  size_t offset = 0;
};

// The next request: the bytes from `at` on, at most kMaxRequest of them in
// at most kMaxPiecesPerRequest pieces. Gives the number of pieces filled.
int NextRequest(std::span<const std::string_view> pieces, Position at,
                iovec (&request)[kMaxPiecesPerRequest]) {
  int count = 0;
  size_t bytes = 0;
  for (; at.piece < pieces.size() && count < kMaxPiecesPerRequest &&
         bytes < kMaxRequest;
       ++at.piece, at.offset = 0) {
    const std::string_view piece = pieces[at.piece];
    const size_t length =
        std::min(piece.size() - at.offset, kMaxRequest - bytes);
    if (length == 0) continue;
    request[count++] = {const_cast<char*>(piece.data() + at.offset), length};
    bytes += length;
  }
  return count;
}

// Moves `at` forward over `n` bytes of `pieces`.
void Skip(std::span<const std::string_view> pieces, size_t n, Position& at) {
  while (at.piece < pieces.size() && n >= pieces[at.piece].size() - at.offset) {
    n -= pieces[at.piece].size() - at.offset;
    ++at.piece, at.offset = 0;
  }
  at.offset += n;
}

}  // namespace

WriteOutcome WriteOutput(std::span<const std::string_view> pieces) {
  size_t written = 0;
  Position at;
  iovec request[kMaxPiecesPerRequest];
  while (const int count = NextRequest(pieces, at, request)) {
    const ssize_t n = writev(STDOUT_FILENO, request, count);
    if (n >= 0) {
      written += static_cast<size_t>(n);
      Skip(pieces, static_cast<size_t>(n), at);
      continue;
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      WaitUntilWritable();
      continue;
    }
    if (error == EPIPE) DieOfSigpipe();
    return {written, error};
  }
  return {written, 0};
}

WriteOutcome WriteOutput(std::string_view text) {
  return WriteOutput(std::span<const std::string_view>(&text, 1));
}

bool OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself, as the lower ones are open.
    const int opened = open("/dev/null", O_RDWR);
    if (opened != fd) {
      if (opened >= 0) close(opened);
      return false;
    }
  }
  return true;
}

}  // namespace quillotrax
