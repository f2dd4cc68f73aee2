// The client record: one row of the backup server's table of clients.
//
// `ClientsInfo` has 22 fields in a fixed order, each a signed 64-bit integer
// or a byte string. `kClientFields` is the one table of those fields: their
// order (which is the order of the keys in the JSON text), their column names
// (which are also the JSON keys), their field names and kinds. The read, the
// conversion and the JSON writer all work from this table.
//
// A record's texts are views of bytes kept elsewhere: while the read fills a
// record, of the database's buffers for that row.
#ifndef QUILLOTRAX_SRC_CLIENT_RECORD_H_
#define QUILLOTRAX_SRC_CLIENT_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillotrax {

// One row of table `clients`. A new record has every integer at 0 and every
// text empty. Texts are byte strings: any bytes, zero bytes included, and not
// necessarily valid UTF-8. The record does not own them: each text views
// bytes that must outlive it.
struct ClientsInfo {
  int64_t Id = 0;
  std::string_view Name;
  std::string_view Lastbackup;
  std::string_view Lastseen;
  std::string_view LastbackupImage;
  int64_t BytesUsedFiles = 0;
  int64_t BytesUsedImages = 0;
  int64_t DeletePending = 0;
  std::string_view Virtualmain;
  int64_t LastFilebackupIssues = 0;
  std::string_view OsSimple;
  std::string_view OsVersionStr;
  std::string_view ClientVersionStr;
  int64_t Groupid = 0;
  int64_t FileOk = 0;
  int64_t ImageOk = 0;
  std::string_view AlertsState;
  int64_t AlertsNextCheck = 0;
  int64_t Created = 0;
  std::string_view Uid;
  int64_t Capa = 0;
  int64_t WithHashes = 0;

  // The name of the record's table: "clients", whatever the record holds.
  static constexpr std::string_view TableName() { return "clients"; }

  bool operator==(const ClientsInfo&) const = default;
};

// Where the read puts its records. The read calls Start() once its
// statement has started (the list is then set, and empty), and Add() once for
// each delivered row, in delivery order; it calls neither when the statement
// cannot start. The record's texts view bytes that live only until Add()
// returns: a sink that keeps a record keeps copies of its texts.
class ClientSink {
 public:
  virtual ~ClientSink() = default;
  virtual void Start() = 0;
  virtual void Add(const ClientsInfo& record) = 0;
};

enum class FieldKind { kInteger, kText };

// One field of ClientsInfo. Exactly one of `integer` and `text` is set, the
// one that matches `kind`.
struct FieldSpec {
  std::string_view column_name;  // column in `clients` and JSON key
  std::string_view field_name;   // second name a result column may carry
  FieldKind kind;
  int64_t ClientsInfo::*integer;
  std::string_view ClientsInfo::*text;
};

inline constexpr std::array<FieldSpec, 22> kClientFields = {{
    {"id", "Id", FieldKind::kInteger, &ClientsInfo::Id, nullptr},
    {"name", "Name", FieldKind::kText, nullptr, &ClientsInfo::Name},
    {"lastbackup", "Lastbackup", FieldKind::kText, nullptr,
     &ClientsInfo::Lastbackup},
    {"lastseen", "Lastseen", FieldKind::kText, nullptr, &ClientsInfo::Lastseen},
    {"lastbackup_image", "LastbackupImage", FieldKind::kText, nullptr,
     &ClientsInfo::LastbackupImage},
    {"bytes_used_files", "BytesUsedFiles", FieldKind::kInteger,
     &ClientsInfo::BytesUsedFiles, nullptr},
    {"bytes_used_images", "BytesUsedImages", FieldKind::kInteger,
     &ClientsInfo::BytesUsedImages, nullptr},
    {"delete_pending", "DeletePending", FieldKind::kInteger,
     &ClientsInfo::DeletePending, nullptr},
    {"virtualmain", "Virtualmain", FieldKind::kText, nullptr,
     &ClientsInfo::Virtualmain},
    {"last_filebackup_issues", "LastFilebackupIssues", FieldKind::kInteger,
     &ClientsInfo::LastFilebackupIssues, nullptr},
    {"os_simple", "OsSimple", FieldKind::kText, nullptr,
     &ClientsInfo::OsSimple},
    {"os_version_str", "OsVersionStr", FieldKind::kText, nullptr,
     &ClientsInfo::OsVersionStr},
    {"client_version_str", "ClientVersionStr", FieldKind::kText, nullptr,
     &ClientsInfo::ClientVersionStr},
    {"groupid", "Groupid", FieldKind::kInteger, &ClientsInfo::Groupid, nullptr},
    {"file_ok", "FileOk", FieldKind::kInteger, &ClientsInfo::FileOk, nullptr},
    {"image_ok", "ImageOk", FieldKind::kInteger, &ClientsInfo::ImageOk,
     nullptr},
    {"alerts_state", "AlertsState", FieldKind::kText, nullptr,
     &ClientsInfo::AlertsState},
    {"alerts_next_check", "AlertsNextCheck", FieldKind::kInteger,
     &ClientsInfo::AlertsNextCheck, nullptr},
    {"created", "Created", FieldKind::kInteger, &ClientsInfo::Created, nullptr},
    {"uid", "Uid", FieldKind::kText, nullptr, &ClientsInfo::Uid},
    {"capa", "Capa", FieldKind::kInteger, &ClientsInfo::Capa, nullptr},
    {"with_hashes", "WithHashes", FieldKind::kInteger, &ClientsInfo::WithHashes,
     nullptr},
}};

// The field that a result column named `column_name` fills: the field whose
// column name equals it byte for byte, else the field whose field name equals
// it byte for byte, else none (nullptr). Case matters; nothing is trimmed.
const FieldSpec* FieldForColumn(std::string_view column_name);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_CLIENT_RECORD_H_
