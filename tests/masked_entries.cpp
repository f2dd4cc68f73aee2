/*
 * Masks the parts of diagnostic output that change from run to run, and builds the masked entries
 * that tests expect. MaskVolatileFields stops only at carriage returns and escape bytes. After
 * "\r\n" it replaces a date and time header, and directly after a colour sequence it replaces an
 * elapsed time piece. The three Masked...Entry builders write the same fixed marks, kMaskedHeader
 * and kMaskedElapsed, so masked tool output and expected entries compare equal byte for byte.
 */
#include "tests/masked_entries.h"

namespace quillotrax::testing {
namespace {

constexpr std::string_view kMaskedHeader = "YYYY/MM/DD hh:mm:ss ";
constexpr std::string_view kMaskedElapsed = "[N.NNNms] ";
// Every statement entry built below carries this one statement text.
constexpr std::string_view kStatement = "SELECT * FROM `clients`";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` at `pos` matches `shape`, where 'D' stands for a digit and
// every other byte for itself.
bool MatchesShape(std::string_view text, size_t pos, std::string_view shape) {
  // Needs pos <= text.size(), or the unsigned subtraction wraps; each caller passes a start inside
  // the text plus digits counted within it.
  if (text.size() - pos < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = text[pos + i];
    if (shape[i] == 'D' ? !IsDigit(c) : c != shape[i]) return false;
  }
  return true;
}

// Counts the run of ASCII digits from pos; 0 when pos is at or past the end.
size_t CountDigits(std::string_view text, size_t pos) {
  size_t n = 0;
  while (pos + n < text.size() && IsDigit(text[pos + n])) ++n;
  return n;
}

// The length of an entry header "YYYY/MM/DD hh:mm:ss " at `pos` (the year
// with four digits or more), or 0.
size_t HeaderLength(std::string_view text, size_t pos) {
  const size_t year = CountDigits(text, pos);
  constexpr std::string_view kRest = "/DD/DD DD:DD:DD ";
  // kRest is 16 bytes, so a four-digit year gives a 20-byte header, the length of kMaskedHeader,
  // and a five-digit year gives 21.
  if (year < 4 || !MatchesShape(text, pos + year, kRest)) return 0;
  return year + kRest.size();
}

// The length of a colour sequence ESC "[" digits and ";" "m" at `pos`, or 0.
size_t ColourLength(std::string_view text, size_t pos) {
  // compare clips its count at the end of the text, so a lone ESC as the last byte compares
  // unequal and gives 0.
  if (text.compare(pos, 2, "\x1b[") != 0) return 0;
  size_t i = pos + 2;
  while (i < text.size() && (IsDigit(text[i]) || text[i] == ';')) ++i;
  // "\x1b[31;1m" at pos 0 stops with i at 6 on 'm' and gives 7; "\x1b[m", with no digits, is
  // accepted too.
  return i < text.size() && text[i] == 'm' ? i + 1 - pos : 0;
}

// The length of an elapsed time piece "[N.NNNms] " at `pos`, or 0.
size_t ElapsedLength(std::string_view text, size_t pos) {
  if (pos >= text.size() || text[pos] != '[') return 0;
  const size_t whole = CountDigits(text, pos + 1);
  constexpr std::string_view kRest = ".DDDms] ";
  if (whole == 0 || !MatchesShape(text, pos + 1 + whole, kRest)) return 0;
  // "[1.234ms] " gives 1 + 1 + 8 = 10 bytes.
  return 1 + whole + kRest.size();
}

std::string RowsPiece(int64_t rows) {
  return "[rows:" + std::to_string(rows) + "]";
}

}  // namespace

std::string MaskVolatileFields(std::string_view out) {
  std::string masked;
  masked.reserve(out.size());
  size_t pos = 0;
  while (pos < out.size()) {
    // Only these two bytes can begin a masked field, so each run between them is copied in one
    // append.
    const size_t next = out.find_first_of("\r\x1b", pos);
    if (next == std::string_view::npos) break;
    masked.append(out.substr(pos, next - pos));
    pos = next;
    if (out.compare(pos, 2, "\r\n") == 0) {
      if (const size_t header = HeaderLength(out, pos + 2)) {
        masked.append("\r\n").append(kMaskedHeader);
        pos += 2 + header;
        continue;
      }
    } else if (const size_t colour = ColourLength(out, pos)) {
      masked.append(out.substr(pos, colour));
      pos += colour;
      // The elapsed piece is masked only when it follows a colour sequence with nothing between,
      // as in the statement entries below.
      if (const size_t elapsed = ElapsedLength(out, pos)) {
        masked.append(kMaskedElapsed);
        pos += elapsed;
      }
      continue;
    }
    // A CR without LF, a CRLF without a header, or an ESC that begins no colour sequence is copied
    // as one byte, so each round advances at least one byte.
    masked += out[pos++];
  }
  // Copies the tail after the last CR or ESC; when the loop ran to the end, this appends nothing.
  masked.append(out.substr(pos));
  return masked;
}

std::string MaskedOpenFailureEntry(std::string_view position,
                                   std::string_view error_text) {
  std::string entry = "\r\n" + std::string(kMaskedHeader);
  entry.append("\x1b[35m").append(position).append("\n");
  entry.append("\x1b[0m\x1b[31m[error] \x1b[0m");
  entry.append("failed to initialize database, got error ");
  entry.append(error_text);
  // Adds a newline only when error_text lacks one; back() always has a byte, since the fixed text
  // comes first.
  if (entry.back() != '\n') entry += '\n';
  return entry;
}

std::string MaskedStatementErrorEntry(std::string_view position,
                                      std::string_view errors, int64_t rows) {
  std::string entry = "\r\n" + std::string(kMaskedHeader);
  entry.append("\x1b[31;1m").append(position).append(" ");
  entry.append("\x1b[35;1m").append(errors).append("\n");
  entry.append("\x1b[0m\x1b[33m").append(kMaskedElapsed);
  entry.append("\x1b[34;1m").append(RowsPiece(rows)).append("\x1b[0m ");
  entry.append(kStatement).append("\n");
  return entry;
}

std::string MaskedSlowStatementEntry(std::string_view position, int64_t rows) {
  std::string entry = "\r\n" + std::string(kMaskedHeader);
  entry.append("\x1b[32m").append(position).append(" ");
  entry.append("\x1b[33mSLOW SQL >= 200ms\n");
  entry.append("\x1b[0m\x1b[31;1m").append(kMaskedElapsed);
  entry.append("\x1b[33m").append(RowsPiece(rows));
  entry.append("\x1b[35m ").append(kStatement).append("\x1b[0m\n");
  return entry;
}

}  // namespace quillotrax::testing
