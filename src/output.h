// Standard output: the one place that writes to descriptor 1.
//
// Every text goes out at once, byte for byte, unbuffered. A reader that has
// gone away ends the process by SIGPIPE, also when SIGPIPE was ignored or
// blocked at start.
#ifndef QUILLOTRAX_SRC_OUTPUT_H_
#define QUILLOTRAX_SRC_OUTPUT_H_

#include <cstddef>
#include <span>
#include <string_view>

namespace quillotrax {

struct WriteOutcome {
  size_t written;  // bytes handed over before the end or the error
  int error;       // errno of the write that ended it, 0 when all went out
};

// Writes one text, given as `pieces` in order, to descriptor 1: in requests
// (writev) of at most 2^30 bytes, continuing partial writes, repeating writes
// that a signal interrupted, and waiting (poll) while a non-blocking
// descriptor cannot take more. On EPIPE the process is killed by SIGPIPE with
// its default action. Any other error drops the rest of the text and is
// returned; the next call starts afresh.
WriteOutcome WriteOutput(std::span<const std::string_view> pieces);

// Writes `text` as WriteOutput does a text of one piece.
WriteOutcome WriteOutput(std::string_view text);

// Opens each of the descriptors 0, 1 and 2 that is closed on "/dev/null",
// in that order. Returns false when one of them cannot be opened.
bool OpenClosedStandardDescriptors();

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_OUTPUT_H_
