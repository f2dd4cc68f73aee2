// time_runs: runs several commands in turn, many times, each with its
// standard output on /dev/null, and reports their wall-clock times and peak
// memory.
//
//   time_runs RUNS COMMAND [ARG...] [:: COMMAND [ARG...]]...
//
// Each command runs once untimed first, so that every timed run finds the
// database in the page cache. Then the commands run interleaved, RUNS rounds
// of one run each, so that a change in the machine's load between rounds
// touches them all alike. The order changes from round to round (a Williams
// design), so that over as many rounds as there are commands (twice as many
// for an odd count) every command directly follows each of the others
// equally often: on these machines what a run pays for fresh memory depends
// on how much its predecessor freed, and how long ago. Prints one line per
// command, in the order given:
//   MEDIAN_SECONDS MIN_SECONDS MAX_SECONDS PEAK_RSS_KIB
// where the peak resident set size is the largest of the command's runs, as
// wait4 reports it. Exits with 1 as soon as a run does not exit with status 0.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Run {
  double seconds;
  double user_seconds;
  double sys_seconds;
  long peak_rss_kib;
  bool ok;
};

struct Command {
  std::vector<char*> argv;  // ends with a null pointer
  std::vector<double> seconds;
  std::vector<double> user_seconds;
  std::vector<double> sys_seconds;
  long peak_rss_kib = 0;
};

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6;
}

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

Run RunOnce(char** command) {
  const double start = Now();
  const pid_t child = fork();
  if (child == 0) {
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) _exit(127);
    close(null_fd);
    execvp(command[0], command);
    std::perror(command[0]);
    _exit(127);
  }
  if (child < 0) return {0, 0, 0, 0, false};
  int status = 0;
  rusage usage = {};
  while (wait4(child, &status, 0, &usage) < 0) {
  }
  const double seconds = Now() - start;
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok) {
    std::fprintf(stderr, "time_runs: %s failed (status %d)\n", command[0],
                 status);
  }
  return {seconds, Seconds(usage.ru_utime), Seconds(usage.ru_stime),
          usage.ru_maxrss, ok};
}

// The order of the commands in round `round`: 0, 1, n-1, 2, n-2, ... shifted
// by the round, and reversed in every other pass of n rounds when n is odd.
std::vector<size_t> RoundOrder(size_t n, int round) {
  std::vector<size_t> order;
  for (size_t i = 0, low = 1, high = n - 1; i < n; ++i) {
    const size_t base = i == 0 ? 0 : i % 2 == 1 ? low++ : high--;
    order.push_back((base + static_cast<size_t>(round)) % n);
  }
  if (n % 2 == 1 && (static_cast<size_t>(round) / n) % 2 == 1) {
    std::reverse(order.begin(), order.end());
  }
  return order;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: time_runs RUNS COMMAND [ARG...] [:: COMMAND "
                 "[ARG...]]...\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  std::vector<Command> commands(1);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "::") == 0) {
      commands.emplace_back();
    } else {
      commands.back().argv.push_back(argv[i]);
    }
  }
  for (Command& command : commands) {
    if (command.argv.empty()) {
      std::fprintf(stderr, "time_runs: an empty command\n");
      return 2;
    }
    command.argv.push_back(nullptr);
  }
  for (Command& command : commands) {  // the warm-up round
    if (!RunOnce(command.argv.data()).ok) return 1;
  }
  for (int round = 0; round < runs; ++round) {
    for (const size_t i : RoundOrder(commands.size(), round)) {
      Command& command = commands[i];
      const Run run = RunOnce(command.argv.data());
      if (!run.ok) return 1;
      command.seconds.push_back(run.seconds);
      command.user_seconds.push_back(run.user_seconds);
      command.sys_seconds.push_back(run.sys_seconds);
      command.peak_rss_kib = std::max(command.peak_rss_kib, run.peak_rss_kib);
    }
  }
  for (const Command& command : commands) {
    const auto [min, max] =
        std::minmax_element(command.seconds.begin(), command.seconds.end());
    std::printf("%.6f %.6f %.6f %ld %.6f %.6f\n", Median(command.seconds), *min,
                *max, command.peak_rss_kib, Median(command.user_seconds),
                Median(command.sys_seconds));
  }
  return 0;
}
