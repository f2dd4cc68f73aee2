/*
 * Runs the tool's binary as a child process inside a private mount namespace, with a given root
 * bind-mounted over /usr/local, then gathers its output, exit status and run time. The run can be
 * unprivileged and can set the umask, the SIGPIPE state, an address-space limit and the kind of
 * standard output. RunTool makes every descriptor and argument before it forks. The child then
 * takes a fixed sequence of steps and, if one fails, sends its number over a close-on-exec pipe.
 * The parent waits on that pipe before it reads output up to a deadline. Other helpers find the
 * tool's call sites in its main source for the expected log entries, and snapshot a directory tree
 * so that two snapshots can be compared into a list of changes.
 */
#include "tests/e2e/e2e_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "tests/fixture_db.h"

// The harness's own environment, which is handed unchanged to the binary.
extern char** environ;

namespace quillotrax::e2e {
namespace {

// The user and group ids that a root harness switches to for an unprivileged run.
constexpr uid_t kNobody = 65534;
constexpr size_t kReadChunk = 64 * 1024;
// A slow reader of standard output takes 16 KiB at a time and pauses after each read, so the
// child's writes can outrun it.
constexpr size_t kSlowReadChunk = 16 * 1024;
constexpr auto kSlowReadPause = std::chrono::milliseconds(1);

// An owned file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes ownership of fd; -1 means no descriptor is held.
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // Closes whatever this object held and takes the other's descriptor. The other is left with -1,
  // so its destructor closes nothing.
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~UniqueFd() { Reset(); }

  int get() const { return fd_; }
  // Closes the held descriptor, if there is one, before holding fd. Called without an argument, it
  // only closes.
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  UniqueFd read_end, write_end;
};

// A pipe whose ends are closed on exec; the child duplicates what it keeps.
Pipe MakePipe() {
  int fds[2] = {-1, -1};
  // If pipe2 fails, both ends stay -1, which Prepare detects through the read ends.
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// The steps of the child, in order; a failing step is reported by number.
enum ChildStep : int {
  // These values are also indexes into kStepNames, so both lists must stay in the same order.
  kUnshare,
  kSetgroupsDeny,
  kUidMap,
  kGidMap,
  kMountPrivate,
  kBindMount,  // the last step of entering the namespace
  kDropGroups,
  kSetGid,
  kSetUid,
  kSignals,
  kDescriptors,
  kAddressSpace,
  kExecute,
};
// Indexed by ChildStep; ChildFailure treats any value from kUnshare through kExecute as a known
// step.
constexpr const char* kStepNames[] = {"unshare",
                                      "write /proc/self/setgroups",
                                      "write uid_map",
                                      "write gid_map",
                                      "make / private",
                                      "bind-mount /usr/local",
                                      "setgroups",
                                      "setgid",
                                      "setuid",
                                      "set up SIGPIPE",
                                      "wire descriptors",
                                      "limit the address space",
                                      "execute the binary"};

// Everything the child needs, prepared before the fork: the child makes
// system calls only, and allocates nothing.
struct ChildPlan {
  int binary_fd;
  // argv and envp must stay valid until fexecve runs. argv points into a PreparedRun, and envp is
  // the parent's environ.
  char* const* argv;
  char* const* envp;
  // Points into the caller's string, which must outlive the fork.
  const char* root;
  bool in_user_namespace;  // not root: a user namespace comes with the mount
  bool unprivileged;
  mode_t umask;
  SigpipeAtStart sigpipe;
  rlim_t address_space_limit;          // 0: none
  int stdin_fd, stdout_fd, stderr_fd;  // stdout_fd < 0: descriptor 1 closed
  int report_fd;
  // Formatted in the parent, so the child only writes them and allocates nothing.
  std::string uid_map, gid_map;
};

// Sends the failing step and errno as two ints, the pair that AwaitExecution reads. It then leaves
// with _exit(127), so the forked copy runs no exit handlers.
[[noreturn]] void ChildFail(const ChildPlan& plan, ChildStep step) {
  const int report[2] = {step, errno};
  (void)!write(plan.report_fd, report, sizeof report);
  _exit(127);
}

// Succeeds only if a single write takes the whole text. errno from the write is saved around close
// so that ChildFail reports the write's error.
bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t written = write(fd, text.data(), text.size());
  const int saved = errno;
  close(fd);
  errno = saved;
  return written == static_cast<ssize_t>(text.size());
}

// Enters a private mount namespace (and a user namespace when not root),
// with the root bind-mounted over /usr/local.
void EnterNamespace(const ChildPlan& plan) {
  // Without root, creating a mount namespace and mounting inside it need a user namespace of their
  // own.
  const int flags =
      plan.in_user_namespace ? CLONE_NEWUSER | CLONE_NEWNS : CLONE_NEWNS;
  if (unshare(flags) != 0) ChildFail(plan, kUnshare);
  if (plan.in_user_namespace) {
    // The kernel requires setgroups to be denied before an unprivileged process can write gid_map.
    if (!WriteProcFile("/proc/self/setgroups", "deny")) {
      ChildFail(plan, kSetgroupsDeny);
    }
    if (!WriteProcFile("/proc/self/uid_map", plan.uid_map)) {
      ChildFail(plan, kUidMap);
    }
    if (!WriteProcFile("/proc/self/gid_map", plan.gid_map)) {
      ChildFail(plan, kGidMap);
    }
  }
  // Making every mount private stops the bind mount below from propagating back to the host's
  // mounts.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    ChildFail(plan, kMountPrivate);
  }
  if (mount(plan.root, "/usr/local", nullptr, MS_BIND, nullptr) != 0) {
    ChildFail(plan, kBindMount);
  }
}

// As root, becomes nobody. In a user namespace the invoking user is mapped
// to itself for an unprivileged run, so executing the binary drops every
// capability of the namespace.
void DropPrivileges(const ChildPlan& plan) {
  // Only a root harness asked for an unprivileged run changes identity here. Groups are dropped
  // first and the gid is set before the uid, because after setuid the process could no longer
  // change them.
  if (!plan.unprivileged || plan.in_user_namespace) return;
  if (setgroups(0, nullptr) != 0) ChildFail(plan, kDropGroups);
  if (setgid(kNobody) != 0) ChildFail(plan, kSetGid);
  if (setuid(kNobody) != 0) ChildFail(plan, kSetUid);
}

void SetUpSigpipe(const ChildPlan& plan) {
  struct sigaction action = {};
  // kIgnored gives SIG_IGN and every other value the default action; kBlocked also adds SIGPIPE to
  // the mask. The whole mask is replaced, so every other signal is unblocked. Both the ignored
  // disposition and the mask survive fexecve.
  action.sa_handler =
      plan.sigpipe == SigpipeAtStart::kIgnored ? SIG_IGN : SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigset_t mask;
  sigemptyset(&mask);
  if (plan.sigpipe == SigpipeAtStart::kBlocked) sigaddset(&mask, SIGPIPE);
  if (sigaction(SIGPIPE, &action, nullptr) != 0 ||
      sigprocmask(SIG_SETMASK, &mask, nullptr) != 0) {
    ChildFail(plan, kSignals);
  }
}

void WireDescriptors(const ChildPlan& plan) {
  // A negative stdout_fd closes descriptor 1 instead, and EBADF counts as success because it was
  // already closed. dup2 clears close-on-exec on the copies, so the binary inherits descriptors 0
  // to 2 and none of the sources.
  const bool stdout_ok = plan.stdout_fd >= 0
                             ? dup2(plan.stdout_fd, STDOUT_FILENO) >= 0
                             : close(STDOUT_FILENO) == 0 || errno == EBADF;
  if (dup2(plan.stdin_fd, STDIN_FILENO) < 0 || !stdout_ok ||
      dup2(plan.stderr_fd, STDERR_FILENO) < 0) {
    ChildFail(plan, kDescriptors);
  }
}

void LimitAddressSpace(const ChildPlan& plan) {
  // 0 sets no limit; any other value becomes both the soft and the hard limit.
  if (plan.address_space_limit == 0) return;
  const rlimit limit = {plan.address_space_limit, plan.address_space_limit};
  if (setrlimit(RLIMIT_AS, &limit) != 0) ChildFail(plan, kAddressSpace);
}

// The namespace is entered first, while the process still has the rights it needs, and identity is
// dropped before execution. fexecve returns only on failure, which is then reported as kExecute.
// On success the report pipe closes on exec.
[[noreturn]] void RunChild(const ChildPlan& plan) {
  EnterNamespace(plan);
  umask(plan.umask);
  DropPrivileges(plan);
  SetUpSigpipe(plan);
  WireDescriptors(plan);
  LimitAddressSpace(plan);
  fexecve(plan.binary_fd, plan.argv, plan.envp);
  ChildFail(plan, kExecute);
}

// Writes one line of an id map: inside id, outside id, count. For outside id 1000, identity gives
// "1000 1000 1" and otherwise "0 1000 1", which makes the invoking user root inside the namespace.
std::string IdMap(unsigned outside, bool identity) {
  return std::to_string(identity ? outside : 0) + " " +
         std::to_string(outside) + " 1";
}

// Reads standard output and standard error until both reach their end, or
// kills the child at the deadline.
void CollectOutput(int out_fd, int err_fd, bool slow, pid_t pid,
                   std::chrono::steady_clock::time_point deadline,
                   RunResult& result) {
  // A descriptor of -1 counts as already ended, and poll ignores negative descriptors. So a closed
  // standard output, or one whose reader is gone, leaves the loop reading standard error alone.
  std::string buffer(kReadChunk, '\0');
  int fds[2] = {out_fd, err_fd};
  std::string* sinks[2] = {&result.out, &result.err};
  bool killed = false;
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd set[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // At the deadline the child is killed once and the failure is recorded. Reading then goes on
    // with one-second polls until both pipes reach their end.
    if (left.count() <= 0 && !killed) {
      kill(pid, SIGKILL);
      killed = true;
      result.failure = "the run did not end in time and was killed";
    }
    const int ready =
        poll(set, 2, killed ? 1000 : static_cast<int>(left.count()));
    // A poll error other than EINTR ends collection, keeping whatever was already read.
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0 || set[i].revents == 0) continue;
      const size_t chunk = slow && i == 0 ? kSlowReadChunk : kReadChunk;
      const ssize_t n = read(fds[i], buffer.data(), chunk);
      if (n > 0) sinks[i]->append(buffer.data(), static_cast<size_t>(n));
      // End of file, or any read error other than EINTR and EAGAIN, retires the descriptor. Those
      // two leave it to be polled again.
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) fds[i] = -1;
      if (n > 0 && slow && i == 0) std::this_thread::sleep_for(kSlowReadPause);
    }
  }
}

// A reaped child either exited or was killed by a signal; the field for the other case keeps its
// default.
void RecordStatus(int status, RunResult& result) {
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

// Retries waitpid while it is interrupted by signals. Any other failure returns -1 with errno set.
pid_t WaitFor(pid_t pid, int& status) {
  pid_t waited;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  return waited;
}

// The descriptor that the child makes its standard output, and the read end
// that the harness keeps; both empty for a closed standard output.
struct StdoutWiring {
  UniqueFd child_end;
  UniqueFd read_end;
};

// kClosed gives no descriptors at all. kDevFull gives a write-only /dev/full, where writes fail
// with ENOSPC, and no read end, so nothing is collected from it.
StdoutWiring WireStdout(StdoutKind kind) {
  StdoutWiring wiring;
  if (kind == StdoutKind::kClosed) return wiring;
  if (kind == StdoutKind::kDevFull) {
    wiring.child_end.Reset(open("/dev/full", O_WRONLY | O_CLOEXEC));
    return wiring;
  }
  Pipe pipe = MakePipe();
  wiring.child_end = std::move(pipe.write_end);
  // O_NONBLOCK is a file status flag, so the child's descriptor 1, a duplicate of this end, is
  // non-blocking too.
  if (kind == StdoutKind::kSlowNonBlockingPipe) {
    fcntl(wiring.child_end.get(), F_SETFL, O_NONBLOCK);
  }
  // With the reader gone, the read end is closed before the child starts.
  if (kind != StdoutKind::kPipeReaderGone) {
    wiring.read_end = std::move(pipe.read_end);
  }
  return wiring;
}

// report[0] is a step number, and an out-of-range value is named "start". For example, step
// kSetUid with EPERM reads "the child could not setuid: Operation not permitted".
std::string ChildFailure(const int report[2]) {
  const int step = report[0];
  const bool known = step >= 0 && step <= kExecute;
  return std::string("the child could not ") +
         (known ? kStepNames[step] : "start") + ": " + strerror(report[1]);
}

// The descriptors and arguments of one run, made before the fork.
struct PreparedRun {
  std::vector<std::string> args;
  std::vector<char*> argv;
  UniqueFd binary, null_input;
  StdoutWiring out;
  Pipe err, report;
};

// Fills `run`; false (with errno set) when a descriptor cannot be made.
bool Prepare(const RunOptions& options, PreparedRun& run) {
  // argv[0] is the binary's path, followed by the caller's arguments.
  run.args = {QUILLOTRAX_BINARY};
  run.args.insert(run.args.end(), options.arguments.begin(),
                  options.arguments.end());
  // argv points into the strings of args, so args must not change after this loop.
  for (std::string& arg : run.args) run.argv.push_back(arg.data());
  run.argv.push_back(nullptr);
  run.binary.Reset(open(QUILLOTRAX_BINARY, O_RDONLY | O_CLOEXEC));
  run.null_input.Reset(open("/dev/null", O_RDONLY | O_CLOEXEC));
  run.out = WireStdout(options.stdout_kind);
  run.err = MakePipe();
  run.report = MakePipe();
  // Failures are checked only here: a failed open or pipe leaves -1 behind. Only the child end of
  // standard output is checked, because kClosed has no ends and kDevFull and kPipeReaderGone have
  // no read end.
  return run.binary.get() >= 0 && run.null_input.get() >= 0 &&
         run.err.read_end.get() >= 0 && run.report.read_end.get() >= 0 &&
         (options.stdout_kind == StdoutKind::kClosed ||
          run.out.child_end.get() >= 0);
}

ChildPlan PlanFor(const PreparedRun& run, const std::string& root,
                  const RunOptions& options) {
  // Everything the child reads is computed here in the parent. geteuid decides whether a user
  // namespace is needed, and the id maps are formatted now.
  return {.binary_fd = run.binary.get(),
          .argv = run.argv.data(),
          .envp = environ,
          .root = root.c_str(),
          .in_user_namespace = geteuid() != 0,
          .unprivileged = options.unprivileged,
          .umask = options.umask,
          .sigpipe = options.sigpipe,
          .address_space_limit = options.address_space_limit,
          .stdin_fd = run.null_input.get(),
          .stdout_fd = run.out.child_end.get(),
          .stderr_fd = run.err.write_end.get(),
          .report_fd = run.report.write_end.get(),
          .uid_map = IdMap(geteuid(), options.unprivileged),
          .gid_map = IdMap(getegid(), options.unprivileged)};
}

// Waits until the child has executed the binary (its report pipe closes
// unread) or has reported the step that failed; in the latter case reaps it
// and records why.
bool AwaitExecution(int report_fd, pid_t pid, RunResult& result) {
  // The child's only copy of the write end closes when it executes or exits. A read shorter than
  // the pair, normally 0 at end of file, therefore means the binary has started.
  int report[2];
  ssize_t n;
  do {
    n = read(report_fd, report, sizeof report);
  } while (n < 0 && errno == EINTR);
  if (n != sizeof report) {
    result.started = true;
    return true;
  }
  int status = 0;
  WaitFor(pid, status);
  // Failures up to and including kBindMount mean the namespace could not be set up, not that the
  // tool itself failed.
  result.namespace_refused = report[0] <= kBindMount;
  result.failure = ChildFailure(report);
  return false;
}

// The line of the one call of `callee` in the tool's main source file.
std::string FindCallPosition(std::string_view callee) {
  // Counts the lines that contain `callee(` and do not start, after spaces, with # or //. A
  // comment that follows code on the same line still counts. Lines are numbered from 1, and zero
  // matches or several give an empty string.
  std::ifstream in(QUILLOTRAX_MAIN_SOURCE);
  const std::string call = std::string(callee) + "(";
  std::string line, position;
  int number = 0, found = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line.compare(first, 1, "#") == 0 ||
        line.compare(first, 2, "//") == 0) {
      continue;
    }
    if (line.find(call) == std::string::npos) continue;
    position = "quillotrax/main.cpp:" + std::to_string(number);
    ++found;
  }
  return found == 1 ? position : std::string();
}

// What a file of type `type` (st_mode & S_IFMT) is, in a word or two.
std::string_view TypeName(mode_t type) {
  // Compares whole file-type values, so the caller must mask st_mode with S_IFMT first.
  constexpr std::pair<mode_t, std::string_view> kNames[] = {
      {S_IFREG, "file"},
      {S_IFDIR, "directory"},
      {S_IFLNK, "symbolic link"},
      {S_IFIFO, "FIFO"},
      {S_IFCHR, "character device"},
      {S_IFBLK, "block device"},
      {S_IFSOCK, "socket"}};
  for (const auto& [known, name] : kNames) {
    if (known == type) return name;
  }
  return "unknown type";
}

}  // namespace

// If preparing or forking fails, only failure is set. If a child step fails, failure is set, and
// namespace_refused as well when the failing step was part of entering the namespace. Otherwise
// started is true and the output, status and seconds are filled in.
RunResult RunTool(const std::string& root, const RunOptions& options,
                  double timeout_seconds) {
  RunResult result;
  PreparedRun run;
  if (!Prepare(options, run)) {
    result.failure = std::string("cannot prepare the run: ") + strerror(errno);
    return result;
  }
  const ChildPlan plan = PlanFor(run, root, options);
  // The timeout and the measured seconds both count from before the fork, so the child's setup
  // uses up part of the timeout.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    result.failure = std::string("fork: ") + strerror(errno);
    return result;
  }
  if (pid == 0) RunChild(plan);
  run.out.child_end.Reset();
  run.err.write_end.Reset();
  // The parent's copies of the child's ends must be closed before waiting, or the report read and
  // the output reads would never see end of file.
  run.report.write_end.Reset();
  if (!AwaitExecution(run.report.read_end.get(), pid, result)) return result;

  // timeout_seconds is a double: 2.5 gives a deadline 2.5 s after start.
  const auto deadline =
      start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  std::chrono::duration<double>(timeout_seconds));
  CollectOutput(run.out.read_end.get(), run.err.read_end.get(),
                options.stdout_kind == StdoutKind::kSlowNonBlockingPipe, pid,
                deadline, result);
  // The child is reaped after its output has ended, even when it was killed.
  int status = 0;
  WaitFor(pid, status);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  RecordStatus(status, result);
  return result;
}

// True only when CI is exactly "true".
bool UnderCi() {
  const char* ci = getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

const std::string& OpenCallPosition() {
  // Found on the first call and kept for the rest of the process.
  static const std::string position = FindCallPosition("OpenClientDatabase");
  return position;
}

const std::string& ReadCallPosition() {
  static const std::string position = FindCallPosition("FindAllClients");
  return position;
}

std::string OpenFailureEntry(std::string_view error_text) {
  return testing::MaskedOpenFailureEntry(OpenCallPosition(), error_text);
}

std::string StatementErrorEntry(std::string_view errors, int64_t rows) {
  return testing::MaskedStatementErrorEntry(ReadCallPosition(), errors, rows);
}

std::string SlowStatementEntry(int64_t rows) {
  return testing::MaskedSlowStatementEntry(ReadCallPosition(), rows);
}

TreeSnapshot SnapshotTree(const std::string& root) {
  namespace fs = std::filesystem;
  TreeSnapshot snapshot;
  std::error_code error;
  // Does not descend into linked directories and skips directories it may not read. An iteration
  // error ends the walk with what was gathered so far, and entries that lstat cannot read are left
  // out.
  for (fs::recursive_directory_iterator
           it(root, fs::directory_options::skip_permission_denied, error),
       end;
       !error && it != end; it.increment(error)) {
    struct stat info;
    if (lstat(it->path().c_str(), &info) != 0) continue;
    PathState state;
    state.is_directory = S_ISDIR(info.st_mode);
    state.type = info.st_mode & S_IFMT;
    // The mode keeps the permission, set-id and sticky bits; the file-type bits go into type.
    state.mode = info.st_mode & 07777;
    // Only regular files get their content recorded.
    if (S_ISREG(info.st_mode)) state.content = testing::ReadFile(it->path());
    // Lexically: the tree's links point into /usr/local, which this process
    // sees as the host's own, so following them could fail on what the host
    // holds there.
    snapshot[it->path().lexically_relative(root).string()] = std::move(state);
  }
  return snapshot;
}

// At least four octal digits: 0644 gives "0644" and 04755 gives "4755".
std::string OctalMode(mode_t mode) {
  char text[8];
  snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

// Reports each path once, taking the first difference in this order: removed, type, mode, then
// anything else PathState compares, as in "mode 0644 -> 0600: data/server.db". Paths found only in
// after are then listed as added, with their mode.
std::string DescribeChanges(const TreeSnapshot& before,
                            const TreeSnapshot& after) {
  std::string changes;
  for (const auto& [path, state] : before) {
    const auto now = after.find(path);
    if (now == after.end()) {
      changes += "removed: " + path + "\n";
    } else if (now->second.type != state.type) {
      changes.append(TypeName(state.type)).append(" -> ");
      changes.append(TypeName(now->second.type)).append(": " + path + "\n");
    } else if (now->second.mode != state.mode) {
      changes += "mode " + OctalMode(state.mode) + " -> " +
                 OctalMode(now->second.mode) + ": " + path + "\n";
    } else if (now->second != state) {
      changes += "changed (" + std::to_string(state.content.size()) + " -> " +
                 std::to_string(now->second.content.size()) +
                 " bytes): " + path + "\n";
    }
  }
  for (const auto& [path, state] : after) {
    if (!before.contains(path)) {
      changes += "added " + OctalMode(state.mode) + ": " + path + "\n";
    }
  }
  return changes;
}

}  // namespace quillotrax::e2e
