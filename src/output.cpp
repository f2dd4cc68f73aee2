#include "output.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

namespace quillotrax {
namespace {

constexpr size_t kMaxRequest = size_t{1} << 30;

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

}  // namespace

WriteOutcome WriteOutput(std::string_view text) {
  size_t written = 0;
  while (written < text.size()) {
    const size_t request = std::min(text.size() - written, kMaxRequest);
    const ssize_t n = write(STDOUT_FILENO, text.data() + written, request);
    if (n >= 0) {
      written += static_cast<size_t>(n);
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
