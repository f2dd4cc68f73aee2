// The diagnostic log: a failed open, and a failed or slow read, reported as
// entries on standard output, the stream that also carries the JSON text.
//
// Each entry is built whole in memory and written in one WriteOutput: "\r\n",
// the local date and time "YYYY/MM/DD hh:mm:ss ", then a two-line message
// with ANSI colour sequences (written also when standard output is not a
// terminal), ending in exactly one line feed. Every error is written; a read
// without error is written only when it took longer than 200 ms. Nothing in
// an entry is escaped.
#ifndef QUILLOTRAX_SRC_DIAGNOSTIC_LOG_H_
#define QUILLOTRAX_SRC_DIAGNOSTIC_LOG_H_

#include <chrono>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "error.h"

namespace quillotrax {

// Where in the tool's own source a call stands: "quillotrax/main.cpp:12".
// The build maps the source root to "quillotrax/", so the file path is
// relative and begins with the name of the source root.
struct SourcePosition {
  std::string_view file;
  uint_least32_t line;

  // The position of the caller, when used as a default argument.
  static constexpr SourcePosition Current(
      std::source_location where = std::source_location::current()) {
    return {where.file_name(), where.line()};
  }
};

using MonotonicClock = std::chrono::steady_clock;

// Slower reads than this, strictly, are reported as slow.
inline constexpr std::chrono::nanoseconds kSlowThreshold =
    std::chrono::milliseconds(200);

// A local date and time to the second. The year may have any number of
// digits; it is written with at least four.
struct LocalDateTime {
  int64_t year;
  int month, day, hour, minute, second;
};

// The current date and time in the local time zone (TZ, else the system's).
LocalDateTime CurrentLocalDateTime();

// Appends the entry prefix and header: "\r\n2024/03/05 07:08:09 ".
void AppendEntryHeader(const LocalDateTime& now, std::string& out);

// Appends `elapsed` in milliseconds as "%.3f" does: three decimals, rounded
// to nearest, exact halves to even (62'500 ns gives 0.062).
void AppendElapsedMilliseconds(std::chrono::nanoseconds elapsed,
                               std::string& out);

// The whole open-failure entry, whose text after "[error] " is `message`.
std::string OpenFailureEntry(const LocalDateTime& now, SourcePosition where,
                             std::string_view message);

// The whole entry that a finished read gets: the statement error entry when
// `errors` holds an error, else the slow-statement entry when `elapsed` is
// above kSlowThreshold, else nothing (the empty text).
std::string StatementEntry(const LocalDateTime& now, SourcePosition where,
                           std::chrono::nanoseconds elapsed,
                           std::string_view statement, int64_t rows,
                           const CollectedError& errors);

// Writes the open-failure entry for the call at `where`, whose message is
// `message` directly followed by `error_text`.
void LogError(SourcePosition where, std::string_view message,
              std::string_view error_text);

// Reports a finished read that started at `start`: writes the entry of
// StatementEntry, if any. Its elapsed time is measured first, as the time
// since `start` less `excluded`, the time the read spent on work that is not
// its own (handing its records on to be encoded).
void LogStatement(SourcePosition where, MonotonicClock::time_point start,
                  MonotonicClock::duration excluded, std::string_view statement,
                  int64_t rows, const CollectedError& errors);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_DIAGNOSTIC_LOG_H_
