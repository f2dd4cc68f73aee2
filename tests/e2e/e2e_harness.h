// The end-to-end harness: runs the real quillotrax binary, whose database
// path "/usr/local/var/moravex/backup_server.db" is built in, in a private
// mount namespace where a temporary directory is bind-mounted over
// /usr/local. Each case thereby controls the directory, its permissions and
// the file in it, and nothing is ever written to the real /usr/local.
//
// The namespace, the user, the file-creation mask, the SIGPIPE disposition
// and the wiring of standard output are set up in the forked child with
// system calls only, before the binary is executed.
#ifndef QUILLOTRAX_TESTS_E2E_E2E_HARNESS_H_
#define QUILLOTRAX_TESTS_E2E_E2E_HARNESS_H_

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/masked_entries.h"

namespace quillotrax::e2e {

// Where the database lies below the directory that stands in for /usr/local.
inline constexpr std::string_view kDatabaseDirectory = "var/moravex";
inline constexpr std::string_view kDatabaseFile =
    "var/moravex/backup_server.db";

// What standard output of the run is.
enum class StdoutKind {
  kPipe,                 // a pipe that the harness reads at once
  kSlowNonBlockingPipe,  // a non-blocking pipe that the harness reads slowly
  kDevFull,              // /dev/full: every write fails with ENOSPC
  kClosed,               // descriptor 1 closed when the binary starts
  kPipeReaderGone,       // a pipe whose read end is already closed
};

// The disposition of SIGPIPE when the binary starts.
enum class SigpipeAtStart { kDefault, kIgnored, kBlocked };

struct RunOptions {
  StdoutKind stdout_kind = StdoutKind::kPipe;
  SigpipeAtStart sigpipe = SigpipeAtStart::kDefault;
  // Runs the binary without any privilege over files: as uid and gid 65534
  // with no supplementary groups when the harness runs as root, else as the
  // invoking user without the capabilities of its user namespace.
  bool unprivileged = false;
  mode_t umask = 022;
  // The limit of the binary's address space in bytes (RLIMIT_AS); 0: none.
  size_t address_space_limit = 0;
  std::vector<std::string> arguments;  // after argv[0]
};

struct RunResult {
  bool started = false;            // the binary was executed
  bool namespace_refused = false;  // the system refused the namespace
  std::string failure;             // why it was not executed
  std::string out;                 // standard output, when it was a pipe
  std::string err;                 // standard error
  int exit_status = -1;            // when the process exited
  int signal = 0;                  // when a signal ended it
  double seconds = 0;              // from the fork to the end
};

// Runs the binary with `root` bind-mounted over /usr/local, and collects its
// output until it ends. `root` must be traversable by the unprivileged user.
// A run that takes longer than `timeout_seconds` is killed.
RunResult RunTool(const std::string& root, const RunOptions& options,
                  double timeout_seconds = 60);

// Whether the suite runs under CI, where a refused namespace is a failure.
bool UnderCi();

// The source positions that the tool's entries name: "quillotrax/main.cpp:N"
// for the line of the run's open call and of its read call, read from the
// tool's main source file. Empty when the call cannot be found.
const std::string& OpenCallPosition();
const std::string& ReadCallPosition();

using testing::MaskVolatileFields;

// The entries of the tool's own open and read calls, masked as
// MaskVolatileFields masks them.
std::string OpenFailureEntry(std::string_view error_text);
std::string StatementErrorEntry(std::string_view errors, int64_t rows);
std::string SlowStatementEntry(int64_t rows);

// The state of every file and directory below a root, by relative path.
struct PathState {
  bool is_directory = false;
  mode_t type = 0;  // st_mode & S_IFMT: S_IFREG, S_IFDIR, S_IFIFO, ...
  mode_t mode = 0;
  std::string content;  // a regular file's bytes

  bool operator==(const PathState&) const = default;
};
using TreeSnapshot = std::map<std::string, PathState>;

// Symbolic links are recorded, not followed, and only regular files are
// read: a FIFO below the root is never opened, as opening it could block.
TreeSnapshot SnapshotTree(const std::string& root);

// A mode as four octal digits: "0644".
std::string OctalMode(mode_t mode);

// A readable list of the paths that differ between two snapshots: removed,
// added, of another type or mode, or with other bytes.
std::string DescribeChanges(const TreeSnapshot& before,
                            const TreeSnapshot& after);

}  // namespace quillotrax::e2e

#endif  // QUILLOTRAX_TESTS_E2E_E2E_HARNESS_H_
