// time_runs: runs a command several times with its standard output on
// /dev/null and reports its wall-clock times and its peak memory.
//
//   time_runs RUNS COMMAND [ARG...]
//
// One untimed warm-up run comes first, so that every timed run finds the
// database in the page cache. Prints one line,
//   MEDIAN_SECONDS MIN_SECONDS MAX_SECONDS PEAK_RSS_KIB
// where the peak resident set size is the largest of all runs, as wait4
// reports it. Exits with 1 as soon as a run does not exit with status 0.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Run {
  double seconds;
  long peak_rss_kib;
  bool ok;
};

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
  if (child < 0) return {0, 0, false};
  int status = 0;
  rusage usage = {};
  while (wait4(child, &status, 0, &usage) < 0) {
  }
  const double seconds = Now() - start;
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok) std::fprintf(stderr, "time_runs: %s failed (status %d)\n",
                        command[0], status);
  return {seconds, usage.ru_maxrss, ok};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: time_runs RUNS COMMAND [ARG...]\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  char** command = argv + 2;
  Run warm_up = RunOnce(command);
  if (!warm_up.ok) return 1;
  std::vector<double> seconds;
  long peak_rss_kib = warm_up.peak_rss_kib;
  for (int i = 0; i < runs; ++i) {
    const Run run = RunOnce(command);
    if (!run.ok) return 1;
    seconds.push_back(run.seconds);
    peak_rss_kib = std::max(peak_rss_kib, run.peak_rss_kib);
  }
  std::sort(seconds.begin(), seconds.end());
  const size_t n = seconds.size();
  const double median =
      n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
  std::printf("%.6f %.6f %.6f %ld\n", median, seconds.front(), seconds.back(),
              peak_rss_kib);
  return 0;
}
