#include "json_string.h"

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <string>

#include "utf8.h"

namespace quillotrax {
namespace {

// ---------------------------------------------------------------------------
// The escape table.

// What a string writer does with one byte: copy it (kCopy), write the
// `length` bytes of `text` in its place, or, for a byte of 0x80 or above,
// look for a UTF-8 sequence.
struct ByteEscape {
  char text[7];
  uint8_t length;
};
constexpr uint8_t kCopy = 0;
constexpr uint8_t kNonAscii = 0xFF;

constexpr ByteEscape HexEscape(unsigned char byte) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  return {{'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]},
          6};
}

constexpr ByteEscape ShortEscape(char letter) { return {{'\\', letter}, 2}; }

constexpr std::array<ByteEscape, 256> MakeByteEscapes() {
  std::array<ByteEscape, 256> table{};
  for (int byte = 0x00; byte < 0x20; ++byte) table[byte] = HexEscape(byte);
  for (int byte = 0x80; byte < 0x100; ++byte) table[byte].length = kNonAscii;
  table['\b'] = ShortEscape('b');
  table['\t'] = ShortEscape('t');
  table['\n'] = ShortEscape('n');
  table['\f'] = ShortEscape('f');
  table['\r'] = ShortEscape('r');
  table['"'] = ShortEscape('"');
  table['\\'] = ShortEscape('\\');
  // Kept out of the text so that it can stand inside HTML unchanged.
  table['<'] = HexEscape('<');
  table['>'] = HexEscape('>');
  table['&'] = HexEscape('&');
  return table;
}

constexpr std::array<ByteEscape, 256> kByteEscapes = MakeByteEscapes();

// What stands for a byte that begins no well-formed sequence, and for the
// line and paragraph separators, which end a line in some readers.
constexpr ByteEscape kReplacement = {"\\ufffd", 6};
constexpr ByteEscape kLineSeparator = {"\\u2028", 6};
constexpr ByteEscape kParagraphSeparator = {"\\u2029", 6};

// ---------------------------------------------------------------------------
// Room.
//
// Texts are escaped through a raw pointer, with no bounds check per byte,
// into room made beforehand for the worst case. The writer reaches that room
// through a cursor, which has two operations: Room(n) gives at least n
// writable bytes at its end, and Advance(end) keeps what was written there up
// to `end`. A BlockText is one, making room piece by piece; a std::string is
// written through StringCursor; and PutJsonString writes through
// MadeRoomCursor into the room that its caller made for the whole string.

template <typename T>
concept WriteCursor = requires(T cursor, size_t n, char* end) {
  { cursor.Room(n) } -> std::same_as<char*>;
  cursor.Advance(end);
};

// A cursor at the end of a string. Room is made by resizing the string, at
// least doubling it; the string is cut back to the cursor at the end.
class StringCursor {
 public:
  explicit StringCursor(std::string& out) : out_(out), pos_(out.size()) {}
  ~StringCursor() { out_.resize(pos_); }
  StringCursor(const StringCursor&) = delete;
  StringCursor& operator=(const StringCursor&) = delete;

  char* Room(size_t n) {
    if (out_.size() - pos_ < n) out_.resize(std::max(pos_ + n, 2 * pos_));
    return out_.data() + pos_;
  }
  void Advance(char* end) { pos_ = static_cast<size_t>(end - out_.data()); }

 private:
  std::string& out_;
  size_t pos_;
};

// A cursor in room that was made beforehand for all that is written through
// it: Room() gives the end as it is, Advance() moves it.
class MadeRoomCursor {
 public:
  explicit MadeRoomCursor(char* out) : end_(out) {}

  char* Room(size_t) { return end_; }
  void Advance(char* end) { end_ = end; }
  char* end() const { return end_; }

 private:
  char* end_;
};

static_assert(WriteCursor<StringCursor> && WriteCursor<BlockText> &&
              WriteCursor<MadeRoomCursor>);

// A piece of a long text may end inside a UTF-8 sequence, which is then
// taken whole: up to 3 bytes past the piece's end.
constexpr size_t kSequenceTail = 3;
// Plain bytes are found and copied this many at a time, all of them written
// even where fewer are kept.
constexpr size_t kPlainRun = 16;
// Long texts are written in pieces of this many bytes, so that the room
// asked for at once stays small.
constexpr size_t kPieceBytes = 16 * 1024;

// EscapedTextRoom(n) is the room for `n` bytes of text: every byte may
// become the longest escape, and a piece may run kSequenceTail bytes past its
// end.
static_assert(kJsonStringScratch == kLongestJsonEscape * kSequenceTail);

// Every escape fits the room that EscapedTextRoom makes for its byte.
constexpr bool EscapesFitTheRoom() {
  for (const ByteEscape& escape : kByteEscapes) {
    if (escape.length != kNonAscii && escape.length > kLongestJsonEscape) {
      return false;
    }
  }
  for (const ByteEscape& escape :
       {kReplacement, kLineSeparator, kParagraphSeparator}) {
    if (escape.length > kLongestJsonEscape) return false;
  }
  return true;
}
static_assert(EscapesFitTheRoom());
// While a byte of a piece is left, the room left holds a whole run of plain
// bytes, which CopyPlainBytes writes in full.
static_assert(EscapedTextRoom(1) >= kPlainRun);

// ---------------------------------------------------------------------------
// Strings.

// Sixteen bytes in one vector register (SSE2 on x86-64); comparisons give
// -1 in each byte where they hold, 0 elsewhere.
using Bytes16 = signed char __attribute__((vector_size(kPlainRun)));

// The bytes that the table copies unchanged: ASCII from 0x20 on, but for the
// quotation mark, backslash, < > and &. CopyPlainBytes finds these.
constexpr bool IsPlain(int byte) {
  return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\' &&
         byte != '<' && byte != '>' && byte != '&';
}

constexpr bool TableCopiesThePlainBytes() {
  for (int byte = 0; byte < 256; ++byte) {
    if ((kByteEscapes[byte].length == kCopy) != IsPlain(byte)) return false;
  }
  return true;
}
static_assert(TableCopiesThePlainBytes());

// Copies to `out` the bytes at the start of the first `n` (at most
// kPlainRun) at `s` that are plain. Gives how many those are.
// Writes kPlainRun bytes at `out` in any case; those behind the plain ones
// are scratch.
size_t CopyPlainBytes(const unsigned char* s, size_t n, char* out) {
  // Against a byte loop: 1.3 % fewer instructions, 1-2 % less user time.
  Bytes16 x;
  if (n >= kPlainRun) {
    std::memcpy(&x, s, kPlainRun);
  } else {  // the rest of the vector is filled with plain bytes
    x = Bytes16{} + 'a';
    std::memcpy(&x, s, n);
  }
  // As signed bytes, 0x80 and above are negative: below 0x20 as well.
  const Bytes16 special = (x < 0x20) | (x == '"') | (x == '\\') | (x == '<') |
                          (x == '>') | (x == '&');
  std::memcpy(out, &x, kPlainRun);
  uint64_t halves[2];
  std::memcpy(halves, &special, kPlainRun);
  const size_t plain = halves[0] != 0   ? std::countr_zero(halves[0]) / 8
                       : halves[1] != 0 ? 8 + std::countr_zero(halves[1]) / 8
                                        : kPlainRun;
  return std::min(plain, n);
}

// How the bytes from `text[pos]` (0x80 or above) are written: `consumed`
// bytes are either copied as they are (`escape` null) or replaced by
// `escape`.
struct NonAsciiStep {
  size_t consumed;
  const ByteEscape* escape;
};

NonAsciiStep StepAtNonAscii(std::string_view text, size_t pos) {
  const Utf8Char c = DecodeUtf8(text, pos);
  if (c.length == 0) return {1, &kReplacement};
  if (c.code_point == 0x2028) return {3, &kLineSeparator};
  if (c.code_point == 0x2029) return {3, &kParagraphSeparator};
  return {static_cast<size_t>(c.length), nullptr};
}

struct Progress {
  size_t pos;  // next byte of the text to scan
  char* out;   // next byte to write
};

// Writes the escaped bytes of `text` from `pos` on, stopping at the first
// sequence boundary at or behind `stop`: at most kSequenceTail bytes beyond
// it, since a sequence that begins before `stop` is taken whole. Needs
// EscapedTextRoom(stop - pos) bytes of room at `out`.
Progress EscapeRange(std::string_view text, size_t pos, size_t stop,
                     char* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  while (pos < stop) {
    const size_t plain =
        CopyPlainBytes(s + pos, std::min(stop - pos, kPlainRun), out);
    pos += plain, out += plain;
    if (plain == kPlainRun || pos == stop) continue;
    // A byte that needs a look of its own: an escape or a non-ASCII byte.
    const ByteEscape* escape = &kByteEscapes[s[pos]];
    size_t consumed = 1;
    if (escape->length == kNonAscii) {
      const NonAsciiStep step = StepAtNonAscii(text, pos);
      escape = step.escape;
      consumed = step.consumed;
    }
    if (escape == nullptr) {  // a well-formed sequence, copied
      std::memcpy(out, s + pos, consumed);
      out += consumed;
    } else {
      std::memcpy(out, escape->text, escape->length);
      out += escape->length;
    }
    pos += consumed;
  }
  return {pos, out};
}

// Writes `text` as a JSON string at the cursor in pieces of `piece_bytes`
// bytes, making room for each piece before it escapes it.
template <WriteCursor Cursor>
void WriteJsonString(std::string_view text, size_t piece_bytes,
                     Cursor& cursor) {
  char* p =
      cursor.Room(1 + EscapedTextRoom(std::min(text.size(), piece_bytes)) + 1);
  *p++ = '"';
  size_t pos = 0;
  while (text.size() - pos > piece_bytes) {
    const Progress done = EscapeRange(text, pos, pos + piece_bytes, p);
    pos = done.pos;
    cursor.Advance(done.out);
    const size_t piece = std::min(text.size() - pos, piece_bytes);
    p = cursor.Room(EscapedTextRoom(piece) + 1);
  }
  p = EscapeRange(text, pos, text.size(), p).out;
  *p++ = '"';
  cursor.Advance(p);
}

// The most room asked for at once: a first piece with both quotation marks.
static_assert(1 + EscapedTextRoom(kPieceBytes) + 1 <= BlockText::kLargestRoom);

}  // namespace

void AppendJsonString(std::string_view text, std::string& out) {
  StringCursor cursor(out);
  WriteJsonString(text, kPieceBytes, cursor);
}

void AppendJsonString(std::string_view text, BlockText& out) {
  WriteJsonString(text, kPieceBytes, out);
}

char* PutJsonString(std::string_view text, char* out) {
  // The room for the whole text is made: it is one piece.
  MadeRoomCursor cursor(out);
  WriteJsonString(text, text.size(), cursor);
  return cursor.end();
}

}  // namespace quillotrax
