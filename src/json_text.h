// The JSON text of the client list: compact, always well-formed UTF-8 and
// valid JSON, whatever bytes the records' texts hold.
#ifndef QUILLOTRAX_SRC_JSON_TEXT_H_
#define QUILLOTRAX_SRC_JSON_TEXT_H_

#include <string>
#include <string_view>

#include "block_text.h"
#include "client_record.h"

namespace quillotrax {

// The run's list of records, kept as its JSON text from the start: unset
// until the read starts it, then set, and each record added is written at
// once as one object, so that no record is kept. The text is complete only
// when EncodeClientList has ended it.
class ClientList final : public ClientSink {
 public:
  // Sets the list, still empty.
  void Start() override;
  // Writes the object of `record`, behind "[" or ",".
  void Add(const ClientsInfo& record) override;

 private:
  friend BlockText EncodeClientList(ClientList&& list);

  BlockText text_;
  bool set_ = false;
  bool empty_ = true;
};

// The JSON text of `list`: "null" for an unset list; else "[", the objects
// of its records in the order added, joined by ",", and "]"; each object
// holds the 22 members in field order. Never fails.
BlockText EncodeClientList(ClientList&& list);

// Appends `text` to `out` as a JSON string between quotation marks, with
// the escapes \" and \\, \b \t \n \f \r, \u00XX (lower-case hex) for
// the other control bytes, \u003c \u003e \u0026 for < > &, \u2028 and
// \u2029; well-formed UTF-8 is copied unchanged, and each byte at which no
// well-formed sequence begins becomes \ufffd.
void AppendJsonString(std::string_view text, std::string& out);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_JSON_TEXT_H_
