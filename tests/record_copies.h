// Test helpers around the client list: a sink that keeps copies of the
// records the read hands it, and the JSON text of given records as one
// string.
#ifndef QUILLOTRAX_TESTS_RECORD_COPIES_H_
#define QUILLOTRAX_TESTS_RECORD_COPIES_H_

#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "src/block_text.h"
#include "src/client_record.h"
#include "src/json_text.h"

namespace quillotrax::testing {

// Keeps a copy of every record added, its texts included: unset until
// Start(), then set, as the read leaves the tool's list.
class RecordCopies final : public ClientSink {
 public:
  RecordCopies() = default;
  RecordCopies(RecordCopies&&) = default;  // the copied texts stay in place
  RecordCopies& operator=(RecordCopies&&) = default;

  void Start() override { records_.emplace(); }
  void Add(const ClientsInfo& record) override {
    ClientsInfo copy = record;
    for (const FieldSpec& field : kClientFields) {
      if (field.kind == FieldKind::kText) {
        copy.*field.text = texts_.emplace_back(record.*field.text);
      }
    }
    records_->push_back(copy);
  }

  bool is_set() const { return records_.has_value(); }
  // The records added; only when set.
  const std::vector<ClientsInfo>& records() const { return *records_; }

 private:
  std::optional<std::vector<ClientsInfo>> records_;
  std::deque<std::string> texts_;  // a deque never moves what it holds
};

// The whole of `text` in one string.
inline std::string TextOf(const BlockText& text) {
  std::string joined;
  for (const std::string_view piece : text.Pieces()) joined += piece;
  return joined;
}

// The JSON text of a list that was never started: "null".
inline std::string EncodeUnsetList() {
  return TextOf(EncodeClientList(ClientList()));
}

// The JSON text of a started list to which `records` were added in order.
template <typename Records>
std::string EncodeRecords(const Records& records) {
  ClientList list;
  list.Start();
  for (const ClientsInfo& record : records) list.Add(record);
  return TextOf(EncodeClientList(std::move(list)));
}

inline std::string EncodeRecords(std::initializer_list<ClientsInfo> records) {
  return EncodeRecords<std::initializer_list<ClientsInfo>>(records);
}

}  // namespace quillotrax::testing

#endif  // QUILLOTRAX_TESTS_RECORD_COPIES_H_
