// The JSON text of the client list: compact, always well-formed UTF-8 and
// valid JSON, whatever bytes the records' texts hold.
#ifndef QUILLOTRAX_SRC_JSON_TEXT_H_
#define QUILLOTRAX_SRC_JSON_TEXT_H_

#include "block_text.h"
#include "client_record.h"

namespace quillotrax {

// The run's list of records, kept as its JSON text from the start: unset
// until the read starts it, then set, and each record added is written at
// once as one object, so that no record is kept. The text is complete only
// when EncodeClientList has ended it. Running out of memory for the text is
// a fatal fault: BlockText ends the process with status 2.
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
// holds the 22 members in field order, integers in decimal and texts as
// JSON strings (json_string.h). The encoding has no error result: every list
// has a text. Running out of memory for the text is a fatal fault: BlockText
// ends the process with status 2. The text is moved out of `list`, which is
// not to be used again.
BlockText EncodeClientList(ClientList&& list);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_JSON_TEXT_H_
