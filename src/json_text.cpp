#include "json_text.h"

namespace quillotrax {

// Placeholder until the encoder lands: only the list's state is written.
std::string EncodeClientList(const ClientList& list) {
  if (!list) return "null";
  return "[]";
}

void AppendJsonString(std::string_view text, std::string& out) {
  out += '"';
  out += text;
  out += '"';
}

}  // namespace quillotrax
