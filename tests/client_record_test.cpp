/*
 * Checks the clients record's description: its table name, the lookup from a result column to a
 * field, and the field table whose member pointers write into ClientsInfo.
 */
#include "src/client_record.h"

#include <gtest/gtest.h>

namespace quillotrax {
namespace {

TEST(ClientRecordTest, TableNameIsClients) {
  EXPECT_EQ(ClientsInfo::TableName(), "clients");
}

// A column is found by exact, case-sensitive comparison with a field's column name or its field
// name; anything else, including surrounding spaces or a trailing NUL, finds nothing.
TEST(ClientRecordTest, FieldForColumnMatchesColumnNameThenFieldName) {
  struct Case {
    std::string_view column;
    std::string_view want;  // column name of the field found, "" for none
  } cases[] = {
      {"id", "id"},
      {"Id", "id"},  // field name
      {"lastbackup_image", "lastbackup_image"},
      {"LastbackupImage", "lastbackup_image"},
      {"with_hashes", "with_hashes"},
      {"WithHashes", "with_hashes"},
      {"ID", ""},  // case matters
      {"iD", ""},
      {"LASTBACKUP_IMAGE", ""},
      {"lastbackupImage", ""},
      {" id", ""},  // nothing is trimmed
      {"id ", ""},
      {"note", ""},
      {"", ""},
      {std::string_view("id\0", 3), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const FieldSpec* field = FieldForColumn(c.column);
    EXPECT_EQ(field == nullptr ? "" : field->column_name, c.want);
  }
}

// Each FieldSpec carries one member pointer, for its own kind only, and the loop writes through
// it.
TEST(ClientRecordTest, EveryFieldHasTheMemberOfItsKind) {
  ClientsInfo record;
  for (const FieldSpec& field : kClientFields) {
    SCOPED_TRACE(field.column_name);
    if (field.kind == FieldKind::kInteger) {
      ASSERT_NE(field.integer, nullptr);
      EXPECT_EQ(field.text, nullptr);
      // Writes 1 through the pointer to member; a text field gets "x" below.
      record.*field.integer = 1;
    } else {
      ASSERT_NE(field.text, nullptr);
      EXPECT_EQ(field.integer, nullptr);
      record.*field.text = "x";
    }
  }
  // Every member was reached once: no two fields share a member.
  ClientsInfo expected;
  expected.Id = expected.BytesUsedFiles = expected.BytesUsedImages =
      expected.DeletePending = expected.LastFilebackupIssues =
          expected.Groupid = expected.FileOk = expected.ImageOk =
              expected.AlertsNextCheck = expected.Created = expected.Capa =
                  expected.WithHashes = 1;
  expected.Name = expected.Lastbackup = expected.Lastseen =
      expected.LastbackupImage = expected.Virtualmain = expected.OsSimple =
          expected.OsVersionStr = expected.ClientVersionStr =
              expected.AlertsState = expected.Uid = "x";
  // A member that no field points to keeps its default, so it would differ from the twelve
  // integers and ten texts set here.
  EXPECT_EQ(record, expected);
}

}  // namespace
}  // namespace quillotrax
