#include "fatal.h"

#include <execinfo.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <exception>

namespace quillotrax {
namespace {

constexpr int kFatalStatus = 2;
constexpr int kMaxFrames = 64;

void OnTerminate() {
  DieOfFatalFault("fatal error: unrecoverable runtime fault\n");
}

// The crash signals that end the process as a fatal fault, each with its
// message.
struct CrashSignal {
  int number;
  const char* message;
};
constexpr CrashSignal kCrashSignals[] = {
    {SIGSEGV, "fatal error: segmentation violation\n"},
    {SIGBUS, "fatal error: bus error\n"},
    {SIGILL, "fatal error: illegal instruction\n"},
    {SIGFPE, "fatal error: floating-point exception\n"},
    {SIGABRT, "fatal error: aborted\n"},
};

void OnCrashSignal(int signal_number) {
  const char* message = "fatal error: unexpected signal\n";
  for (const CrashSignal& signal : kCrashSignals) {
    if (signal.number == signal_number) message = signal.message;
  }
  DieOfFatalFault(message);
}

}  // namespace

// Uses only calls that are safe inside a signal handler.
void DieOfFatalFault(const char* message) {
  (void)write(STDERR_FILENO, message, strlen(message));
  void* frames[kMaxFrames];
  const int depth = backtrace(frames, kMaxFrames);
  backtrace_symbols_fd(frames, depth, STDERR_FILENO);
  _exit(kFatalStatus);
}

void InstallFatalFaultHandlers() {
  // The first backtrace loads the unwinder; do it now, not inside a handler.
  void* frame;
  (void)backtrace(&frame, 1);
  std::set_terminate(OnTerminate);

  // A stack overflow leaves no stack to report on; give the handler its own.
  static char alternate_stack[64 * 1024];
  stack_t stack = {};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);

  struct sigaction action = {};
  action.sa_handler = OnCrashSignal;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const CrashSignal& signal : kCrashSignals) {
    sigaction(signal.number, &action, nullptr);
  }
}

}  // namespace quillotrax
