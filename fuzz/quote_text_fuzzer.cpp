// Fuzzes QuoteText. Whatever the bytes, the quoted form starts and ends with
// a double quote, is well-formed UTF-8 with no raw control character, uses
// each escape only for what it stands for, and reads back as exactly the
// input bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/quoted_text_reference.h"
#include "src/quoted_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(quillotrax::fuzzing::ReadQuotedText(quillotrax::QuoteText(text)) ==
             text);
  return 0;
}
