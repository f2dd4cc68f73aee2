#include "json_text.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "decimal.h"
#include "json_string.h"

namespace quillotrax {
namespace {

// An object whose texts hold at most this many bytes in all is written into
// room made for it at once; a larger one member by member, its long texts
// piece by piece.
constexpr size_t kObjectTextBytesAtOnce = 16 * 1024;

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
    return PutJsonString(record.*kField.text, p);
  }
}

// Writes member `I` of `record` at the cursor, making room as it goes.
template <size_t I>
void WriteMember(const ClientsInfo& record, BlockText& cursor) {
  constexpr FieldSpec kField = kClientFields[I];
  constexpr MemberPrefix kPrefix = kMemberPrefixes[I];
  if constexpr (kField.kind == FieldKind::kInteger) {
    char* p = cursor.Room(kPrefix.length + kLongestDecimal);
    cursor.Advance(PutMember<I>(record, p));
  } else {
    cursor.Append(std::string_view(kPrefix.text, kPrefix.length));
    AppendJsonString(record.*kField.text, cursor);
  }
}

// Room for an object and the separator before it, except the escaped bytes
// of its texts.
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
  if (text_bytes <= kObjectTextBytesAtOnce) {
    // Against member by member: 5 % fewer instructions, 2-5 % less user time.
    p = cursor.Room(ObjectBytesBound() + EscapedTextRoom(text_bytes));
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

// The most room that one object asks for at once.
constexpr size_t kLargestObjectRoom =
    ObjectBytesBound() + EscapedTextRoom(kObjectTextBytesAtOnce);
static_assert(kLargestObjectRoom <= BlockText::kLargestRoom);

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

}  // namespace quillotrax
