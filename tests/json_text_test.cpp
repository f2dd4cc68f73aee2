/*
 * Checks the client-list encoder by its exact bytes. An unset list prints null and an empty one
 * [], and each record is one compact object whose members come in a fixed order, integers written
 * in full and texts escaped as AppendJsonString escapes them. A large list must equal the
 * single-record objects joined by commas, and ParseCompactJson confirms the output is valid JSON.
 */
#include "src/json_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "src/json_string.h"
#include "tests/json_check.h"
#include "tests/random_text.h"
#include "tests/record_copies.h"

namespace quillotrax {
namespace {

using testing::EncodeRecords;
using testing::EncodeUnsetList;
using testing::ParseCompactJson;
using testing::RandomText;

// The object of a default ClientsInfo, with every integer member 0 and every text member empty;
// later tests patch single members of it to build what they expect.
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
  // Pins the expected text at 399 bytes, so a slip in joining its raw-string pieces fails here
  // rather than as a confusing mismatch below.
  ASSERT_EQ(want.size(), 399u);
  EXPECT_EQ(EncodeRecords({record}), want);
}

// Each member carries its own field: distinct values in every field show a
// value written under another field's key.
TEST(EncodeClientListTest, EveryMemberCarriesItsField) {
  // Integers get 11, 22 and so on in kClientFields order, and texts get their own field_name. With
  // twelve integer members the last, with_hashes, gets 12 * 11 = 132, and a swapped
  // pointer-to-member shows as a wrong number or name.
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
  // The zero object minus its leading {"id":0, so each expected object is rebuilt with its own id;
  // both records with id 2 must appear, in list order.
  const std::string with_id =
      zero.substr(std::string_view(R"({"id":0)").size());
  EXPECT_EQ(EncodeRecords(records), R"([{"id":2)" + with_id + R"(,{"id":1)" +
                                        with_id + R"(,{"id":2)" + with_id +
                                        "]");
}

// Texts too long to be written at once are written in pieces, within the
// object as well.
TEST(EncodeClientListTest, LongTextsInARecord) {
  // Each pass adds a 13-byte unit and one control byte, so name holds 520,000 bytes and uid
  // 40,000. Each uid byte escapes to six, and both texts sit in the same object.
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
  // The lengths are those of the members searched for: 9 bytes for "name":"", and 8 each for
  // "uid":"" and "capa":0.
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
    // Every third name is all '<', six bytes each once escaped, and every 500th uid (i = 0, 500,
    // ...) has 40,000 random bytes, so objects of very different sizes meet block ends.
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
    // The single-record encoding without its brackets is the object this record must add.
    want += alone.substr(1, alone.size() - 2);
  }
  want += ']';
  const BlockText text = EncodeClientList(std::move(list));
  // More than three pieces shows that the list really crossed block ends.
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
  // Two copies also check the comma between objects.
  const std::string json = EncodeRecords({record, record});
  std::string error;
  EXPECT_TRUE(ParseCompactJson(json, &error).has_value())
      << error << ": " << json;
  EXPECT_EQ(json.find_first_of("\n\r"), std::string::npos);
  // name is followed by lastbackup, so its encoded value must appear followed by a comma.
  std::string name_member = R"("name":)";
  AppendJsonString(all_bytes, name_member);
  name_member += ',';
  EXPECT_NE(json.find(name_member), std::string::npos);
}

}  // namespace
}  // namespace quillotrax
