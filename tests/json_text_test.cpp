#include "src/json_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/json_check.h"
#include "tests/record_copies.h"
#include "tests/utf8_check.h"

namespace quillotrax {
namespace {

using namespace std::string_literals;
using testing::EncodeRecords;
using testing::EncodeUnsetList;
using testing::JsonValue;
using testing::ParseCompactJson;
using testing::ReplaceIllFormedUtf8;

// ---------------------------------------------------------------------------
// Strings.

std::string Json(std::string_view text) {
  std::string out;
  AppendJsonString(text, out);
  return out;
}

struct StringCase {
  std::string input;
  std::string want;
};

void ExpectStringCases(const std::vector<StringCase>& cases) {
  for (const StringCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    EXPECT_EQ(Json(c.input), c.want);
  }
}

TEST(AppendJsonStringTest, EscapesAsciiByTheTable) {
  ExpectStringCases({
      {"", R"("")"},
      {"office-pc 1.0", R"("office-pc 1.0")"},
      {"\"", R"("\"")"},
      {"\\", R"("\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"\0"s, R"("\u0000")"},
      {"a\0b\0"s, R"("a\u0000b\u0000")"},
      {"\x01\x07\x0B\x0E\x1B\x1F", R"("\u0001\u0007\u000b\u000e\u001b\u001f")"},
      {"<script>", R"("\u003cscript\u003e")"},
      {"&", R"("\u0026")"},
      {"a/b'c", R"("a/b'c")"},
      {"\x7F", "\"\x7F\""},
      {" ~!#$%()*+,-.:;=?@[]^_`{|}", R"(" ~!#$%()*+,-.:;=?@[]^_`{|}")"},
      {"x\"<\\>&\ty", R"("x\"\u003c\\\u003e\u0026\ty")"},
  });
}

TEST(AppendJsonStringTest, CopiesWellFormedUtf8) {
  ExpectStringCases({
      {"\xC3\xA9", "\"\xC3\xA9\""},
      {"\xE2\x82\xAC", "\"\xE2\x82\xAC\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"\xE2\x80\xA7", "\"\xE2\x80\xA7\""},          // U+2027
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},          // U+FFFD itself
      {"\xC2\x80\xC2\x9F", "\"\xC2\x80\xC2\x9F\""},  // U+0080, U+009F
      {"\xEF\xBB\xBF", "\"\xEF\xBB\xBF\""},          // U+FEFF
      {"\xE0\xA0\x80", "\"\xE0\xA0\x80\""},          // U+0800
      // U+D7FF and U+E000, on either side of the surrogates
      {"\xED\x9F\xBF\xEE\x80\x80", "\"\xED\x9F\xBF\xEE\x80\x80\""},
      {"\xF0\x90\x80\x80", "\"\xF0\x90\x80\x80\""},  // U+10000
      {"\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},  // U+10FFFF
      {"\xE2\x80\xA8", R"("\u2028")"},
      {"\xE2\x80\xA9", R"("\u2029")"},
      {"a\xE2\x80\xA8\xC3\xA9\xE2\x80\xA9z", "\"a\\u2028\xC3\xA9\\u2029z\""},
  });
}

TEST(AppendJsonStringTest, ReplacesEachByteWhereNoSequenceBegins) {
  ExpectStringCases({
      {"\xFF", R"("\ufffd")"},
      {"\x80", R"("\ufffd")"},
      {"\xBF\x80", R"("\ufffd\ufffd")"},
      {"\xC0\xAF", R"("\ufffd\ufffd")"},  // overlong "/"
      {"\xC1\xBF", R"("\ufffd\ufffd")"},
      {"\xE0\x80\xAF", R"("\ufffd\ufffd\ufffd")"},  // overlong, three bytes
      {"\xF0\x80\x80\xAF", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},  // surrogate U+D800
      {"\xED\xBF\xBF", R"("\ufffd\ufffd\ufffd")"},  // surrogate U+DFFF
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // above U+10FFFF
      {"\xF5\x80\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"\xE2\x82", R"("\ufffd\ufffd")"},  // cut short by the end
      {"\xC3", R"("\ufffd")"},
      {"\xF0\x9F\x98", R"("\ufffd\ufffd\ufffd")"},
      {"\xE2\x82\x41", R"("\ufffd\ufffdA")"},
      {"\xF0\x9F\x98\x41", R"("\ufffd\ufffd\ufffdA")"},
      {"\xE2\xC3\xA9", "\"\\ufffd\xC3\xA9\""},  // the next byte begins anew
      {"\xC3\xC3\xA9", "\"\\ufffd\xC3\xA9\""},
      {"\xE2\xE2\x80\xA8", R"("\ufffd\u2028")"},
      {"\xE2\x80\xA8\x80", R"("\u2028\ufffd")"},
      {"a\xFF<\x80\"", R"("a\ufffd\u003c\ufffd\"")"},
  });
}

TEST(AppendJsonStringTest, AppendsBehindWhatTheStringHolds) {
  std::string out = "ab";
  AppendJsonString("c<", out);
  EXPECT_EQ(out, R"(ab"c\u003c")");
  AppendJsonString(std::string_view(), out);
  EXPECT_EQ(out, R"(ab"c\u003c""")");
}

// Runs of plain bytes are copied 16 at a time; a byte that needs a look of
// its own must be found at any offset in such a run, in the first 16 bytes,
// the next 16 and the short rest behind them.
TEST(AppendJsonStringTest, EachByteAtEachOffsetOfAPlainRun) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string alone = Json(std::string(1, static_cast<char>(byte)));
    const std::string inner = alone.substr(1, alone.size() - 2);
    for (size_t offset = 0; offset < 40; ++offset) {
      SCOPED_TRACE(::testing::Message() << "byte " << byte << " at " << offset);
      const std::string before(offset, 'a'), after(40 - offset, 'b');
      EXPECT_EQ(Json(before + static_cast<char>(byte) + after),
                '"' + before + inner + after + '"');
    }
  }
}

// Long texts are written piece by piece; sequences and escapes that straddle
// a piece's end must come out as anywhere else.
TEST(AppendJsonStringTest, LongTextsGiveTheSameBytesAsTheirParts) {
  struct Case {
    std::string unit;
    std::string want;
  } cases[] = {
      // 13 bytes, so that piece ends fall at every offset of the unit.
      {"ab\xC3\xA9<\xF0\x9F\x98\x80\xFF\xE2\x80\xA8",
       "ab\xC3\xA9\\u003c\xF0\x9F\x98\x80\\ufffd\\u2028"},
      {"x", "x"},
      {"\x01", R"(\u0001)"},  // the largest growth: six bytes for each
      {"\xFF", R"(\ufffd)"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.unit));
    std::string text, want = "\"";
    for (int i = 0; i < 50'000; ++i) text += c.unit, want += c.want;
    want += '"';
    EXPECT_EQ(Json(text), want);
  }
}

// Around the ends of the 16 KiB pieces that long texts are written in, the
// last bytes of a text must be written once, and whole.
TEST(AppendJsonStringTest, TextsOfEveryLengthAroundPieceEnds) {
  const StringCase tails[] = {
      {"<", R"(\u003c)"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xFF\xE2\x80\xA8", R"(\ufffd\u2028)"},
  };
  for (size_t end : {size_t{16 * 1024}, size_t{32 * 1024}}) {
    for (size_t length = end - 8; length <= end + 8; ++length) {
      for (const StringCase& tail : tails) {
        SCOPED_TRACE(::testing::Message()
                     << length << " bytes and "
                     << ::testing::PrintToString(tail.input));
        const std::string plain(length, 'x');
        EXPECT_EQ(Json(plain + tail.input), '"' + plain + tail.want + '"');
      }
    }
  }
}

// A random text of `length` bytes, drawn mostly from bytes that matter to
// the encoder, so that sequences, broken ones and escapes meet often.
std::string RandomText(std::mt19937& random, size_t length) {
  static constexpr unsigned char kInteresting[] = {
      0x00, 0x0A, 0x0D, 0x1F, '"',  '\\', '<',  '>',  '&',  'a',
      0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xA8, 0xA9, 0xBF, 0xC0,
      0xC2, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<size_t> pick(0, std::size(kInteresting) - 1);
  std::string text(length, '\0');
  for (char& c : text) {
    c = static_cast<char>(any_byte(random) < 64 ? any_byte(random)
                                                : kInteresting[pick(random)]);
  }
  return text;
}

// What every encoded text must be: a valid JSON string that reads back as
// the input with broken bytes replaced, with no line break, no < > & and no
// U+2028 or U+2029 left in it.
void ExpectSoundEncoding(std::string_view text) {
  const std::string json = Json(text);
  std::string error;
  const std::optional<JsonValue> value = ParseCompactJson(json, &error);
  ASSERT_TRUE(value.has_value()) << error << ": " << json;
  ASSERT_EQ(value->kind, JsonValue::Kind::kString) << json;
  EXPECT_EQ(value->text, ReplaceIllFormedUtf8(text));
  EXPECT_EQ(json.find_first_of("\n\r<>&"), std::string::npos);
  EXPECT_EQ(json.find("\xE2\x80\xA8"), std::string::npos);
  EXPECT_EQ(json.find("\xE2\x80\xA9"), std::string::npos);
}

TEST(AppendJsonStringTest, EveryByteGivesValidJsonThatReadsBack) {
  std::string all_bytes;
  for (int byte = 0; byte < 256; ++byte) all_bytes += static_cast<char>(byte);
  ExpectSoundEncoding(all_bytes);
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    ExpectSoundEncoding(std::string(1, static_cast<char>(byte)));
  }
}

TEST(AppendJsonStringTest, RandomTextsGiveValidJsonThatReadsBack) {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<size_t> length(0, 24);
  for (int i = 0; i < 20'000; ++i) {
    const std::string text = RandomText(random, length(random));
    SCOPED_TRACE(::testing::PrintToString(text));
    ExpectSoundEncoding(text);
    if (::testing::Test::HasFailure()) break;
  }
}

// ---------------------------------------------------------------------------
// The list.

constexpr std::string_view kZeroObject =
    R"({"id":0,"name":"","lastbackup":"","lastseen":"","lastbackup_image":"",)"
    R"("bytes_used_files":0,"bytes_used_images":0,"delete_pending":0,)"
    R"("virtualmain":"","last_filebackup_issues":0,"os_simple":"",)"
    R"("os_version_str":"","client_version_str":"","groupid":0,"file_ok":0,)"
    R"("image_ok":0,"alerts_state":"","alerts_next_check":0,"created":0,)"
    R"("uid":"","capa":0,"with_hashes":0})";

TEST(EncodeClientListTest, UnsetAndEmptyLists) {
  EXPECT_EQ(EncodeUnsetList(), "null");
  EXPECT_EQ(EncodeRecords({}), "[]");
}

TEST(EncodeClientListTest, AllZeroRecordHasEveryMember) {
  EXPECT_EQ(EncodeRecords({ClientsInfo{}}),
            "[" + std::string(kZeroObject) + "]");
}

TEST(EncodeClientListTest, RecordWithQuotesTagsAndTabIsOneCompactLine) {
  ClientsInfo record;
  record.Id = 7;
  record.Name = "office-pc";
  record.BytesUsedFiles = 2048;
  record.LastFilebackupIssues = -2;
  record.FileOk = 1;
  record.ClientVersionStr = "1.0 \"rc\" <a>\t";
  const std::string want =
      R"([{"id":7,"name":"office-pc","lastbackup":"","lastseen":"",)"
      R"("lastbackup_image":"","bytes_used_files":2048,)"
      R"("bytes_used_images":0,"delete_pending":0,"virtualmain":"",)"
      R"("last_filebackup_issues":-2,"os_simple":"","os_version_str":"",)"
      R"("client_version_str":"1.0 \"rc\" \u003ca\u003e\t","groupid":0,)"
      R"("file_ok":1,"image_ok":0,"alerts_state":"","alerts_next_check":0,)"
      R"("created":0,"uid":"","capa":0,"with_hashes":0}])";
  ASSERT_EQ(want.size(), 399u);
  EXPECT_EQ(EncodeRecords({record}), want);
}

// Each member carries its own field: distinct values in every field show a
// value written under another field's key.
TEST(EncodeClientListTest, EveryMemberCarriesItsField) {
  ClientsInfo record;
  int64_t next_integer = 1;
  for (const FieldSpec& field : kClientFields) {
    if (field.kind == FieldKind::kInteger) {
      record.*field.integer = next_integer++ * 11;
    } else {
      record.*field.text = field.field_name;
    }
  }
  EXPECT_EQ(
      EncodeRecords({record}),
      R"([{"id":11,"name":"Name","lastbackup":"Lastbackup",)"
      R"("lastseen":"Lastseen","lastbackup_image":"LastbackupImage",)"
      R"("bytes_used_files":22,"bytes_used_images":33,"delete_pending":44,)"
      R"("virtualmain":"Virtualmain","last_filebackup_issues":55,)"
      R"("os_simple":"OsSimple","os_version_str":"OsVersionStr",)"
      R"("client_version_str":"ClientVersionStr","groupid":66,"file_ok":77,)"
      R"("image_ok":88,"alerts_state":"AlertsState","alerts_next_check":99,)"
      R"("created":110,"uid":"Uid","capa":121,"with_hashes":132}])");
}

TEST(EncodeClientListTest, IntegersOverTheWholeRange) {
  ClientsInfo record;
  record.Id = std::numeric_limits<int64_t>::min();
  record.BytesUsedFiles = std::numeric_limits<int64_t>::max();
  record.BytesUsedImages = -1;
  record.DeletePending = 1;
  record.LastFilebackupIssues = -10;
  record.Groupid = 1'000'000'000'000;
  record.WithHashes = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(
      EncodeRecords({record}),
      R"([{"id":-9223372036854775808,"name":"","lastbackup":"","lastseen":"",)"
      R"("lastbackup_image":"","bytes_used_files":9223372036854775807,)"
      R"("bytes_used_images":-1,"delete_pending":1,"virtualmain":"",)"
      R"("last_filebackup_issues":-10,"os_simple":"","os_version_str":"",)"
      R"("client_version_str":"","groupid":1000000000000,"file_ok":0,)"
      R"("image_ok":0,"alerts_state":"","alerts_next_check":0,"created":0,)"
      R"("uid":"","capa":0,"with_hashes":-9223372036854775808}])");
}

TEST(EncodeClientListTest, RecordsInListOrderEqualOnesBoth) {
  const std::string zero(kZeroObject);
  EXPECT_EQ(EncodeRecords({ClientsInfo{}, ClientsInfo{}}),
            "[" + zero + "," + zero + "]");

  ClientsInfo records[3];
  records[0].Id = 2;
  records[1].Id = 1;
  records[2].Id = 2;
  const std::string with_id =
      zero.substr(std::string_view(R"({"id":0)").size());
  EXPECT_EQ(EncodeRecords(records), R"([{"id":2)" + with_id + R"(,{"id":1)" +
                                        with_id + R"(,{"id":2)" + with_id +
                                        "]");
}

// Texts too long to be written at once are written in pieces, within the
// object as well.
TEST(EncodeClientListTest, LongTextsInARecord) {
  std::string name, want_name, uid, want_uid;
  for (int i = 0; i < 40'000; ++i) {
    name += "ab\xC3\xA9<\xF0\x9F\x98\x80\xFF\xE2\x80\xA8";
    want_name += "ab\xC3\xA9\\u003c\xF0\x9F\x98\x80\\ufffd\\u2028";
    uid += '\x01';
    want_uid += R"(\u0001)";
  }
  ClientsInfo record;
  record.Name = name;
  record.Uid = uid;
  record.Capa = 5;
  std::string want = "[" + std::string(kZeroObject) + "]";
  want.replace(want.find(R"("name":"")"), 9, R"("name":")" + want_name + '"');
  want.replace(want.find(R"("uid":"")"), 8, R"("uid":")" + want_uid + '"');
  want.replace(want.find(R"("capa":0)"), 8, R"("capa":5)");
  EXPECT_EQ(EncodeRecords({record}), want);
}

// A list that fills several blocks, with records whose texts grow up to six
// times when escaped, gives the objects of its records one by one: an object
// that meets the end of a block goes whole into the next.
TEST(EncodeClientListTest, LargeListEqualsItsObjectsJoined) {
  std::mt19937 random(7);
  std::uniform_int_distribution<size_t> length(0, 300);
  ClientList list;
  list.Start();
  std::string want = "[";
  for (size_t i = 0; i < 4'000; ++i) {
    ClientsInfo record;
    record.Id = static_cast<int64_t>(i) - 1000;
    const std::string name = i % 3 == 0 ? std::string(length(random), '<')
                                        : RandomText(random, length(random));
    const std::string uid =
        RandomText(random, i % 500 == 0 ? 40'000 : length(random));
    record.Name = name;
    record.Uid = uid;
    record.Capa = static_cast<int64_t>(random());
    list.Add(record);
    const std::string alone = EncodeRecords({record});
    if (i > 0) want += ',';
    want += alone.substr(1, alone.size() - 2);
  }
  want += ']';
  const BlockText text = EncodeClientList(std::move(list));
  EXPECT_GT(text.Pieces().size(), 3u);
  const std::string json = testing::TextOf(text);
  EXPECT_EQ(json, want);
  std::string error;
  EXPECT_TRUE(ParseCompactJson(json, &error).has_value()) << error;
  EXPECT_EQ(json.find_first_of("\n\r"), std::string::npos);
}

TEST(EncodeClientListTest, EveryByteInEveryTextGivesValidJson) {
  std::string all_bytes;
  for (int byte = 0; byte < 256; ++byte) all_bytes += static_cast<char>(byte);
  ClientsInfo record;
  for (const FieldSpec& field : kClientFields) {
    if (field.kind == FieldKind::kText) record.*field.text = all_bytes;
  }
  const std::string json = EncodeRecords({record, record});
  std::string error;
  EXPECT_TRUE(ParseCompactJson(json, &error).has_value())
      << error << ": " << json;
  EXPECT_EQ(json.find_first_of("\n\r"), std::string::npos);
  const std::string name_member = R"("name":)" + Json(all_bytes) + ",";
  EXPECT_NE(json.find(name_member), std::string::npos);
}

}  // namespace
}  // namespace quillotrax
