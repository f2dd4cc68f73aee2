// The JSON text of the client list: compact, always well-formed UTF-8 and
// valid JSON, whatever bytes the records' texts hold.
#ifndef QUILLOTRAX_SRC_JSON_TEXT_H_
#define QUILLOTRAX_SRC_JSON_TEXT_H_

#include <string>
#include <string_view>

#include "client_record.h"

namespace quillotrax {

// "null" for an unset list; else "[" the records' objects joined by ","
// "]", each object holding the 22 members in field order. Never fails.
std::string EncodeClientList(const ClientList& list);

// Appends `text` to `out` as a JSON string between quotation marks, with
// the escapes \" and \\, \b \t \n \f \r, \u00XX (lower-case hex) for
// the other control bytes, \u003c \u003e \u0026 for < > &, \u2028 and
// \u2029; well-formed UTF-8 is copied unchanged, and each byte at which no
// well-formed sequence begins becomes \ufffd.
void AppendJsonString(std::string_view text, std::string& out);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_JSON_TEXT_H_
