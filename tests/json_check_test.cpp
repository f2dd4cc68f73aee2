/*
 * Checks ParseCompactJson against its promises. Each refused text gives one exact reason and byte
 * offset, strings decode to their UTF-8 bytes, and integers come back exact at both ends of
 * int64_t. Object keys and items keep their order, nesting stops past 64 deep, and a successful
 * parse leaves the error string as it was.
 */
#include "tests/json_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillotrax::testing {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Each expected offset is pos_ when JsonReader::Fail first ran. A value starting with no literal
// letter, quote or bracket falls to ReadInteger, so "True", "+1" and " 1" all give "expected a
// value". For example, with no sign the limit is 2^63-1: after 18 nines the magnitude
// 999999999999999999 exceeds (limit-9)/10 = 922337203685477579, so the 19th digit fails at byte
// 18.
TEST(ParseCompactJsonTest, RefusesWhatIsNotStrictCompactJson) {
  // The texts are string_views so that the case with the sv suffix keeps its NUL byte; a plain
  // literal would end at it.
  const struct {
    std::string_view text;
    std::string_view want_error;
  } cases[] = {
      {"", "expected a value at byte 0"},
      {"[", "expected a value at byte 1"},
      {"[1,]", "expected a value at byte 3"},
      {"[]]", "trailing bytes at byte 2"},
      {R"(["a""b"])", "expected ',' or ']' at byte 4"},
      {R"({"a"})", "expected ':' at byte 4"},
      {R"({"a":1,})", "expected a key at byte 7"},
      {"{1:2}", "expected a key at byte 1"},
      {R"({"a":1)", "expected ',' or '}' at byte 6"},
      {"nul", "bad literal at byte 0"},
      {"True", "expected a value at byte 0"},
      // No white space anywhere, not even around the whole value.
      {"[ 1]", "expected a value at byte 1"},
      {"[1 ]", "expected ',' or ']' at byte 2"},
      {R"({"a" :1})", "expected ':' at byte 4"},
      {" 1", "expected a value at byte 0"},
      {"1\n", "trailing bytes at byte 1"},
      // Integers only, in the range of int64_t.
      {"[01]", "leading zero at byte 2"},
      {"-01", "leading zero at byte 2"},
      {"[-]", "expected a digit at byte 2"},
      {"+1", "expected a value at byte 0"},
      {"[1.5]", "a number that is not an integer at byte 2"},
      {"1.0", "a number that is not an integer at byte 1"},
      {"[1e5]", "a number that is not an integer at byte 2"},
      {"-0E1", "a number that is not an integer at byte 2"},
      {"9223372036854775808", "integer out of range at byte 18"},
      {"-9223372036854775809", "integer out of range at byte 19"},
      {"99999999999999999999", "integer out of range at byte 18"},
      // Strings.
      {"\"abc", "unterminated string at byte 4"},
      {"\"\\", "unterminated string at byte 2"},
      {"\"\n\"", "unescaped control character in a string at byte 1"},
      {"\"a\0\""sv, "unescaped control character in a string at byte 2"},
      {"\"\x1F\"", "unescaped control character in a string at byte 1"},
      {"\"\\x\"", "bad escape at byte 2"},
      {"\"\\U0041\"", "bad escape at byte 2"},
      {"\"\\'\"", "bad escape at byte 2"},
      {R"("\u12")", "short \\u escape at byte 3"},
      {R"("\u12g4")", "bad \\u escape at byte 3"},
      {R"("\ud800")", "lone high surrogate at byte 7"},
      {R"("\ud800x")", "lone high surrogate at byte 7"},
      {R"("\ud800\u0041")", "lone high surrogate at byte 13"},
      {R"("\ud800\ud800")", "lone high surrogate at byte 13"},
      {R"("\udc00")", "lone low surrogate at byte 7"},
      {R"("\udfff\ud800")", "lone low surrogate at byte 7"},
      // Raw bytes that begin no well-formed UTF-8 sequence.
      {"\"a\x80\"", "ill-formed UTF-8 in a string at byte 2"},
      {"\"\xC0\xAF\"", "ill-formed UTF-8 in a string at byte 1"},
      {"\"\xE0\x80\xAF\"", "ill-formed UTF-8 in a string at byte 1"},
      {"\"\xED\xA0\x80\"", "ill-formed UTF-8 in a string at byte 1"},
      {"\"\xF4\x90\x80\x80\"", "ill-formed UTF-8 in a string at byte 1"},
      {"\"\xF5\x80\x80\x80\"", "ill-formed UTF-8 in a string at byte 1"},
      {"\"\xE2\x82\"", "ill-formed UTF-8 in a string at byte 1"},
      {"\"\xFF\"", "ill-formed UTF-8 in a string at byte 1"},
      {"[\"\xE2\x82\xAC\",\"\xC3\"]", "ill-formed UTF-8 in a string at byte 8"},
      {"{\"\xE9\":1}", "ill-formed UTF-8 in a string at byte 2"},
  };
  for (const auto& c : cases) {
    // PrintToString prints the bytes escaped, so control and non-UTF-8 bytes stay readable in the
    // trace.
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    std::string error;
    EXPECT_FALSE(ParseCompactJson(c.text, &error).has_value());
    EXPECT_EQ(error, c.want_error);
    // Without an error pointer the text must still be refused; ReadDocument writes the reason only
    // when the pointer is not null.
    EXPECT_FALSE(ParseCompactJson(c.text).has_value());
  }
}

// Escapes are decoded onto the output, and unescaped runs are copied whole once
// WellFormedUtf8Length accepts them. A surrogate pair becomes one code point: D83D and DE00 give
// 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
TEST(ParseCompactJsonTest, DecodesStringsToTheirBytes) {
  const struct {
    std::string_view json;
    std::string want;
  } cases[] = {
      {R"("")", ""},
      {R"("a\u00e9\ud83d\ude00\n")", "a\xC3\xA9\xF0\x9F\x98\x80\n"},
      {R"("\"\\\/\b\f\n\r\t/")", "\"\\/\b\f\n\r\t/"},
      {R"("\u0000\u001f")", "\0\x1F"s},
      {R"("\u003C\u003e\u0026")", "<>&"},
      {R"("\u0080\u07ff\u0800\uffff")",
       "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {R"("\ud7ff\ue000")", "\xED\x9F\xBF\xEE\x80\x80"},
      // Surrogate pairs, in either case: the first and the last above U+FFFF.
      {R"("\ud800\udc00")", "\xF0\x90\x80\x80"},
      {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
      {R"("\uD83D\uDE00x")", "\xF0\x9F\x98\x80x"},
      // Raw well-formed UTF-8 and DEL stand for themselves.
      {"\"\x7F\xC3\xA9\xE2\x80\xA8\xEF\xBB\xBF\xF4\x8F\xBF\xBF\"",
       "\x7F\xC3\xA9\xE2\x80\xA8\xEF\xBB\xBF\xF4\x8F\xBF\xBF"},
      {"\"\xEF\xBF\xBD\\ufffd\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.json)));
    std::string error;
    const std::optional<JsonValue> value = ParseCompactJson(c.json, &error);
    ASSERT_TRUE(value.has_value()) << error;
    EXPECT_EQ(value->kind, JsonValue::Kind::kString);
    EXPECT_EQ(value->text, c.want);
  }
}

// The minimum passes because a minus sign raises the limit to 2^63. At the last digit 8, (2^63 -
// 8) / 10 = 922337203685477580 equals the magnitude so far, which is allowed, and 0 - 2^63 in
// uint64_t casts to the minimum.
TEST(ParseCompactJsonTest, ReadsIntegersExactly) {
  const struct {
    std::string_view json;
    int64_t want;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"7", 7},
      {"-12", -12},
      {"1000000000000", 1'000'000'000'000},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"-9223372036854775807", std::numeric_limits<int64_t>::min() + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    std::string error;
    const std::optional<JsonValue> value = ParseCompactJson(c.json, &error);
    ASSERT_TRUE(value.has_value()) << error;
    EXPECT_EQ(value->kind, JsonValue::Kind::kInteger);
    EXPECT_EQ(value->integer, c.want);
    // text keeps the token as written, so "-0" stays "-0" while its integer is 0.
    EXPECT_EQ(value->text, c.json);
  }
}

// The repeated key "b" and the empty key stay separate members, and Member scans the keys from the
// front.
TEST(ParseCompactJsonTest, KeepsMembersAndItemsInOrder) {
  std::string error;
  const std::optional<JsonValue> value = ParseCompactJson(
      R"([{"b":-12,"a":[null,true,false,0],"b":"x","":{}},[]])", &error);
  ASSERT_TRUE(value.has_value()) << error;
  ASSERT_EQ(value->kind, JsonValue::Kind::kArray);
  ASSERT_EQ(value->items.size(), 2u);
  EXPECT_EQ(value->Member("b"), nullptr);  // an array has no members

  const JsonValue& object = value->items[0];
  ASSERT_EQ(object.kind, JsonValue::Kind::kObject);
  EXPECT_EQ(object.keys, (std::vector<std::string>{"b", "a", "b", ""}));
  ASSERT_EQ(object.items.size(), 4u);
  // The first of two members of one name.
  ASSERT_EQ(object.Member("b"), &object.items[0]);
  EXPECT_EQ(object.items[0].integer, -12);
  EXPECT_EQ(object.items[2].text, "x");
  EXPECT_EQ(object.Member(""), &object.items[3]);
  EXPECT_EQ(object.items[3].kind, JsonValue::Kind::kObject);
  EXPECT_TRUE(object.items[3].keys.empty());
  EXPECT_EQ(object.Member("c"), nullptr);

  const JsonValue& array = object.items[1];
  ASSERT_EQ(array.kind, JsonValue::Kind::kArray);
  ASSERT_EQ(array.items.size(), 4u);
  EXPECT_EQ(array.items[0].kind, JsonValue::Kind::kNull);
  EXPECT_EQ(array.items[1].kind, JsonValue::Kind::kTrue);
  EXPECT_EQ(array.items[2].kind, JsonValue::Kind::kFalse);
  EXPECT_EQ(array.items[3].kind, JsonValue::Kind::kInteger);

  EXPECT_EQ(value->items[1].kind, JsonValue::Kind::kArray);
  EXPECT_TRUE(value->items[1].items.empty());
}

// nested(d) gives d+1 opening brackets, the outermost read at depth 0. nested(64) puts the
// innermost array at depth 64, the limit. nested(65) calls ReadValue with depth 65 at its 66th
// bracket, byte 65.
TEST(ParseCompactJsonTest, NestsUpTo64Deep) {
  const auto nested = [](int depth) {
    return std::string(depth + 1, '[') + std::string(depth + 1, ']');
  };
  EXPECT_TRUE(ParseCompactJson(nested(64)).has_value());
  std::string error;
  EXPECT_FALSE(ParseCompactJson(nested(65), &error).has_value());
  EXPECT_EQ(error, "nested too deeply at byte 65");
}

// ReadDocument writes *error only after a failure.
TEST(ParseCompactJsonTest, LeavesTheErrorAloneOnSuccess) {
  std::string error = "before";
  EXPECT_TRUE(ParseCompactJson("[]", &error).has_value());
  EXPECT_EQ(error, "before");
}

}  // namespace
}  // namespace quillotrax::testing
