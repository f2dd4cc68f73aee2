// Fuzzes the JSON text: AppendJsonString on any bytes, and EncodeClientList
// on lists of records built from the input. Whatever the bytes, the text must
// be well-formed UTF-8 and compact JSON that reads back to the same values,
// each byte at which no well-formed UTF-8 sequence begins read back as
// U+FFFD; and each character must be written in the one form the encoder
// chooses for it, so that equal texts always encode alike.
//
// Input: the last byte picks the mode. Even: the rest is one text, after a
// short prefix already in the output string; with bits 1 and 2 set the text
// is first padded with one repeated byte to just below a power of two from
// 1 KiB to 16 KiB, so that what follows straddles the boundaries at which
// long texts are cut. Odd: the rest is read as a list of up to three records.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/json_text_checks.h"
#include "src/client_record.h"
#include "src/json_string.h"
#include "src/json_text.h"
#include "tests/json_check.h"
#include "tests/record_copies.h"
#include "tests/utf8_check.h"

namespace quillotrax::fuzzing {
namespace {

using testing::EncodeRecords;
using testing::EncodeUnsetList;
using testing::JsonValue;
using testing::ReplaceIllFormedUtf8;

void FuzzString(uint8_t mode, FuzzedDataProvider& input) {
  const std::string prefix = input.ConsumeRandomLengthString(8);
  std::string text;
  if ((mode & 0x06) == 0x06) {
    const auto shape = input.ConsumeIntegral<uint8_t>();
    const size_t padding = (size_t{1} << (10 + shape % 5)) - (shape >> 5);
    text.assign(padding, input.ConsumeIntegral<char>());
  }
  text += input.ConsumeRemainingBytesAsString();

  std::string out = prefix;
  AppendJsonString(text, out);
  FUZZ_CHECK(out.compare(0, prefix.size(), prefix) == 0);
  const std::string_view json = std::string_view(out).substr(prefix.size());

  const JsonValue value = CheckJsonText(json);
  FUZZ_CHECK(value.kind == JsonValue::Kind::kString);
  size_t replaced;
  FUZZ_CHECK(value.text == ReplaceIllFormedUtf8(text, &replaced));
  FUZZ_CHECK(CheckStringForms(json) == replaced);

  // What stood in the string before plays no part.
  if (!prefix.empty() && text.size() < 1024) {
    std::string alone;
    AppendJsonString(text, alone);
    FUZZ_CHECK(alone == json);
  }
}

// Fills the fresh `record` from the input, its texts kept in `texts`.
void ConsumeRecord(FuzzedDataProvider& input, ClientsInfo& record,
                   std::deque<std::string>& texts) {
  for (const FieldSpec& field : kClientFields) {
    if (field.kind == FieldKind::kInteger) {
      // Shifted right by a chosen amount, so small and large magnitudes of
      // both signs all come up often.
      const int shift = input.ConsumeIntegralInRange(0, 63);
      record.*field.integer = input.ConsumeIntegral<int64_t>() >> shift;
    } else {
      record.*field.text =
          texts.emplace_back(input.ConsumeRandomLengthString(64));
    }
  }
}

// The text of `list` composed from the parts that FuzzString checks: the
// integers in plain decimal, the texts by AppendJsonString.
std::string ComposeList(const std::vector<ClientsInfo>& list) {
  std::string json = "[";
  for (const ClientsInfo& record : list) {
    if (json.size() > 1) json += ',';
    char separator = '{';
    for (const FieldSpec& field : kClientFields) {
      json += separator;
      separator = ',';
      json += '"';
      json += field.column_name;
      json += "\":";
      if (field.kind == FieldKind::kInteger) {
        json += std::to_string(record.*field.integer);
      } else {
        AppendJsonString(record.*field.text, json);
      }
    }
    json += '}';
  }
  return json + "]";
}

void CheckRecordValue(const ClientsInfo& record, const JsonValue& object,
                      size_t* replaced_total) {
  FUZZ_CHECK(object.kind == JsonValue::Kind::kObject);
  FUZZ_CHECK(object.keys.size() == kClientFields.size());
  for (size_t i = 0; i < kClientFields.size(); ++i) {
    const FieldSpec& field = kClientFields[i];
    const JsonValue& member = object.items[i];
    FUZZ_CHECK(object.keys[i] == field.column_name);
    if (field.kind == FieldKind::kInteger) {
      FUZZ_CHECK(member.kind == JsonValue::Kind::kInteger);
      FUZZ_CHECK(member.text == std::to_string(record.*field.integer));
      FUZZ_CHECK(member.integer == record.*field.integer);
    } else {
      size_t replaced;
      FUZZ_CHECK(member.kind == JsonValue::Kind::kString);
      FUZZ_CHECK(member.text ==
                 ReplaceIllFormedUtf8(record.*field.text, &replaced));
      *replaced_total += replaced;
    }
  }
}

void FuzzClientList(uint8_t mode, FuzzedDataProvider& input) {
  if ((mode & 0x0E) == 0x0E) {
    FUZZ_CHECK(EncodeUnsetList() == "null");
    return;
  }
  const int count = input.ConsumeIntegralInRange(0, 3);
  std::vector<ClientsInfo> list(static_cast<size_t>(count));
  std::deque<std::string> texts;
  for (ClientsInfo& record : list) ConsumeRecord(input, record, texts);

  const std::string json = EncodeRecords(list);
  const JsonValue value = CheckJsonText(json);
  FUZZ_CHECK(value.kind == JsonValue::Kind::kArray);
  FUZZ_CHECK(value.items.size() == list.size());
  size_t replaced = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    CheckRecordValue(list[i], value.items[i], &replaced);
  }
  FUZZ_CHECK(CheckStringForms(json) == replaced);
  FUZZ_CHECK(json == ComposeList(list));
}

}  // namespace
}  // namespace quillotrax::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const auto mode = input.ConsumeIntegral<uint8_t>();
  if (mode & 1) {
    quillotrax::fuzzing::FuzzClientList(mode, input);
  } else {
    quillotrax::fuzzing::FuzzString(mode, input);
  }
  return 0;
}
