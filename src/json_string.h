// JSON strings: any bytes written as one JSON string between quotation
// marks. Whatever the bytes, the string is well-formed UTF-8 and valid JSON,
// holds no line feed or carriage return, no < > & and no U+2028 or U+2029,
// and equal texts always give equal bytes. The escapes:
//   - \" and \\; \b \t \n \f \r; \u00xx (lower-case hex) for the other bytes
//     below 0x20; \u003c \u003e \u0026 for < > &;
//   - \u2028 and \u2029 for U+2028 and U+2029;
//   - \ufffd for each byte at which no well-formed UTF-8 sequence (RFC 3629:
//     no overlong form, no surrogate, nothing above U+10FFFF, no byte
//     missing) begins; the scan goes on at the very next byte;
//   - every other well-formed sequence, and every other ASCII byte, DEL
//     included, copied unchanged.
// The writers have no error result and keep no state between calls.
#ifndef QUILLOTRAX_SRC_JSON_STRING_H_
#define QUILLOTRAX_SRC_JSON_STRING_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "block_text.h"

namespace quillotrax {

// Appends `text` as a JSON string to `out`, behind the bytes that `out`
// holds, which stay as they are. If `out` cannot grow, the std::bad_alloc of
// its allocation propagates, and `out` may then end in a first part of the
// JSON string.
void AppendJsonString(std::string_view text, std::string& out);

// Appends `text` as a JSON string to `out`, making room as it goes: a long
// text is escaped 16 KiB at a time, so that the room asked for at once stays
// under 100 KiB. Running out of memory for the text is a fatal fault:
// BlockText ends the process with status 2.
void AppendJsonString(std::string_view text, BlockText& out);

// For a writer that makes the room for several values at once, as the client
// list does for an object, and then writes each string with PutJsonString.

// The most bytes that one byte of text becomes: "\u00xx", "\u2028" and
// "\ufffd".
inline constexpr size_t kLongestJsonEscape = 6;
// Room that PutJsonString needs beyond the escaped bytes: it writes scratch
// bytes past the end of what it keeps, which what follows overwrites.
inline constexpr size_t kJsonStringScratch = 18;

// The room for texts of `text_bytes` bytes in all, written by PutJsonString
// one after another, the quotation marks not counted: each byte may become
// the longest escape, and the scratch behind the last string must fit.
constexpr size_t EscapedTextRoom(size_t text_bytes) {
  return kLongestJsonEscape * text_bytes + kJsonStringScratch;
}

// Writes `text` as a JSON string at `out` and returns the end of the string.
// `out` must have room for 2 + EscapedTextRoom(text.size()) bytes; strings
// written one after another into one room need 2 bytes each and the
// EscapedTextRoom of their texts' total. Nothing outside the room is written,
// and the bytes behind the returned end are scratch.
char* PutJsonString(std::string_view text, char* out);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_JSON_STRING_H_
