#include "json_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "decimal.h"
#include "utf8.h"

namespace quillotrax {
namespace {

// ---------------------------------------------------------------------------
// The escape table.

// What a string writer does with one byte: copy it (kCopy), write `text` in
// its place, or, for a byte of 0x80 or above, look for a UTF-8 sequence. An
// entry is copied whole, all 8 bytes, and the writer moves on by `length`.
struct ByteEscape {
  char text[7];
  uint8_t length;
};
static_assert(sizeof(ByteEscape) == 8);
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
// into room that a cursor makes beforehand for the worst case. A cursor has
// two operations: Room(n) gives at least n writable bytes at its end, and
// Advance(end) keeps what was written there up to `end`. The list is written
// into a BlockText; a single string into a std::string through StringCursor.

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

static_assert(WriteCursor<StringCursor> && WriteCursor<BlockText>);

// The most bytes that one byte of text becomes: "\u00XX", "\u2028" and
// "\ufffd" are the longest escapes of the table.
constexpr size_t kLongestEscape = 6;
// A piece of a long text may end inside a UTF-8 sequence, which is then
// taken whole: up to 3 bytes past the piece's end.
constexpr size_t kSequenceTail = 3;
// Plain bytes are found and copied this many at a time, all of them written
// even where fewer are kept.
constexpr size_t kPlainRun = 16;
// Long texts are written in pieces of this many bytes, so that the room
// asked for at once stays small.
constexpr size_t kPieceBytes = 16 * 1024;

// Room for `n` bytes of text: every byte may become the longest escape, a
// piece may run kSequenceTail bytes past its end, and the last escape is
// copied as a whole table entry.
constexpr size_t TextRoom(size_t n) {
  return kLongestEscape * (n + kSequenceTail) + sizeof(ByteEscape);
}

// Every escape fits the room that TextRoom makes for its byte.
constexpr bool EscapesFitTheRoom() {
  for (const ByteEscape& escape : kByteEscapes) {
    if (escape.length != kNonAscii && escape.length > kLongestEscape) {
      return false;
    }
  }
  for (const ByteEscape& escape :
       {kReplacement, kLineSeparator, kParagraphSeparator}) {
    if (escape.length > kLongestEscape) return false;
  }
  return true;
}
static_assert(EscapesFitTheRoom());
// While a byte of a piece is left, the room left holds a whole run of plain
// bytes, which CopyPlainBytes writes in full.
static_assert(TextRoom(1) >= kPlainRun);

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
// TextRoom(stop - pos) bytes of room at `out`.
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
      std::memcpy(out, escape, sizeof(ByteEscape));
      out += escape->length;
    }
    pos += consumed;
  }
  return {pos, out};
}

// Writes the rest of a JSON string from `pos` on, then its closing quotation
// mark; `p` is the cursor's position, with room for the first piece.
template <WriteCursor Cursor>
void FinishJsonString(std::string_view text, size_t pos, char* p,
                      Cursor& cursor) {
  while (true) {
    const size_t stop = std::min(text.size(), pos + kPieceBytes);
    const Progress done = EscapeRange(text, pos, stop, p);
    pos = done.pos;
    cursor.Advance(done.out);
    const size_t piece = std::min(text.size() - pos, kPieceBytes);
    p = cursor.Room(TextRoom(piece) + 1);
    if (pos >= text.size()) break;
  }
  *p++ = '"';
  cursor.Advance(p);
}

// ---------------------------------------------------------------------------
// Records.

// The bytes written before each member's value: the separator and the
// quoted key with its colon (`{"id":` for the first, `,"name":` after).
struct MemberPrefix {
  char text[32];
  size_t length;
};

constexpr std::array<MemberPrefix, kClientFields.size()> MakeMemberPrefixes() {
  std::array<MemberPrefix, kClientFields.size()> prefixes{};
  for (size_t i = 0; i < kClientFields.size(); ++i) {
    MemberPrefix& prefix = prefixes[i];
    prefix.text[prefix.length++] = i == 0 ? '{' : ',';
    prefix.text[prefix.length++] = '"';
    for (char c : kClientFields[i].column_name)
      prefix.text[prefix.length++] = c;
    prefix.text[prefix.length++] = '"';
    prefix.text[prefix.length++] = ':';
  }
  return prefixes;
}

constexpr auto kMemberPrefixes = MakeMemberPrefixes();

// Writes the prefix of member `I` of `record` at `p`, then its value, when
// `p` has room for both; returns the end.
template <size_t I>
char* PutMember(const ClientsInfo& record, char* p) {
  constexpr FieldSpec kField = kClientFields[I];
  constexpr MemberPrefix kPrefix = kMemberPrefixes[I];
  std::memcpy(p, kPrefix.text, kPrefix.length);
  p += kPrefix.length;
  if constexpr (kField.kind == FieldKind::kInteger) {
    return PutDecimal(record.*kField.integer, p);
  } else {
    const std::string_view text = record.*kField.text;
    *p++ = '"';
    p = EscapeRange(text, 0, text.size(), p).out;
    *p++ = '"';
    return p;
  }
}

// Writes member `I` of `record` at the cursor, making room as it goes.
template <size_t I>
void WriteMember(const ClientsInfo& record, BlockText& cursor) {
  constexpr FieldSpec kField = kClientFields[I];
  constexpr size_t kPrefixBytes = kMemberPrefixes[I].length;
  if constexpr (kField.kind == FieldKind::kInteger) {
    char* p = cursor.Room(kPrefixBytes + kLongestDecimal);
    cursor.Advance(PutMember<I>(record, p));
  } else {
    const std::string_view text = record.*kField.text;
    const size_t piece = std::min(text.size(), kPieceBytes);
    char* p = cursor.Room(kPrefixBytes + 1 + TextRoom(piece) + 1);
    std::memcpy(p, kMemberPrefixes[I].text, kPrefixBytes);
    p += kPrefixBytes;
    *p++ = '"';
    FinishJsonString(text, 0, p, cursor);
  }
}

// Room for an object and the separator before it, except its texts.
constexpr size_t ObjectBytesBound() {
  size_t bytes = 2;  // "," or "[" before it, "}" behind it
  for (size_t i = 0; i < kClientFields.size(); ++i) {
    bytes += kMemberPrefixes[i].length;
    bytes += kClientFields[i].kind == FieldKind::kInteger ? kLongestDecimal : 2;
  }
  return bytes;
}

template <size_t I>
size_t TextBytesOf(const ClientsInfo& record) {
  if constexpr (kClientFields[I].kind == FieldKind::kText) {
    return (record.*kClientFields[I].text).size();
  } else {
    return 0;
  }
}

template <size_t... I>
size_t TextBytesOfAll(const ClientsInfo& record, std::index_sequence<I...>) {
  return (TextBytesOf<I>(record) + ...);
}

constexpr auto kFieldIndexes = std::make_index_sequence<kClientFields.size()>();

// The bytes of all texts of `record`.
size_t TextBytes(const ClientsInfo& record) {
  return TextBytesOfAll(record, kFieldIndexes);
}

template <size_t... I>
char* PutMembers(const ClientsInfo& record, char* p,
                 std::index_sequence<I...>) {
  ((p = PutMember<I>(record, p)), ...);
  return p;
}

template <size_t... I>
void WriteMembers(const ClientsInfo& record, BlockText& cursor,
                  std::index_sequence<I...>) {
  (WriteMember<I>(record, cursor), ...);
}

// Writes `separator`, then the object of `record`: its members in field
// order and "}". The room for the whole object is made at once, unless its
// texts are so long that they are written piece by piece.
void WriteObject(char separator, const ClientsInfo& record, BlockText& cursor) {
  const size_t text_bytes = TextBytes(record);
  char* p;
  if (text_bytes <= kPieceBytes) {
    p = cursor.Room(ObjectBytesBound() + TextRoom(text_bytes));
    *p++ = separator;
    p = PutMembers(record, p, kFieldIndexes);
  } else {
    p = cursor.Room(1);
    *p++ = separator;
    cursor.Advance(p);
    WriteMembers(record, cursor, kFieldIndexes);
    p = cursor.Room(1);
  }
  *p++ = '}';
  cursor.Advance(p);
}

// The most room asked for at once.
constexpr size_t kLargestRoom = ObjectBytesBound() + TextRoom(kPieceBytes);
static_assert(kLargestRoom <= BlockText::kLargestRoom);

}  // namespace

void ClientList::Start() { set_ = true; }

// The "[" that opens the array is written with the first object.
void ClientList::Add(const ClientsInfo& record) {
  WriteObject(empty_ ? '[' : ',', record, text_);
  empty_ = false;
}

BlockText EncodeClientList(ClientList&& list) {
  list.text_.Append(!list.set_ ? "null" : list.empty_ ? "[]" : "]");
  return std::move(list.text_);
}

void AppendJsonString(std::string_view text, std::string& out) {
  StringCursor cursor(out);
  const size_t piece = std::min(text.size(), kPieceBytes);
  char* p = cursor.Room(1 + TextRoom(piece) + 1);
  *p++ = '"';
  FinishJsonString(text, 0, p, cursor);
}

}  // namespace quillotrax
