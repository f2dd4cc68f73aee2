#include "tests/json_check.h"

#include <cstddef>

#include "tests/utf8_check.h"

namespace quillotrax::testing {
namespace {

// Nesting deeper than this is refused; the encoder's texts nest two deep.
constexpr int kMaxDepth = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of the hexadecimal digit `c`, in either case; -1 for any other
// byte.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Recursive descent over the text. The first error stops it; its reason and
// offset are kept for the caller.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> ReadDocument(std::string* error) {
    JsonValue value;
    if (ReadValue(0, &value) && (AtEnd() || Fail("trailing bytes"))) {
      return value;
    }
    if (error != nullptr) {
      *error = reason_ + " at byte " + std::to_string(failed_at_);
    }
    return std::nullopt;
  }

 private:
  // Notes the first error and where it was met; always false.
  bool Fail(std::string_view reason) {
    if (reason_.empty()) {
      reason_ = reason;
      failed_at_ = pos_;
    }
    return false;
  }

  bool AtEnd() const { return pos_ == text_.size(); }
  char Peek() const { return text_[pos_]; }

  bool ConsumeChar(char c) {
    if (AtEnd() || Peek() != c) return false;
    ++pos_;
    return true;
  }

  bool ConsumeWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool ReadValue(int depth, JsonValue* value) {
    if (depth > kMaxDepth) return Fail("nested too deeply");
    if (AtEnd()) return Fail("expected a value");
    switch (Peek()) {
      case 'n':
        value->kind = JsonValue::Kind::kNull;
        return ConsumeWord("null") || Fail("bad literal");
      case 'f':
        value->kind = JsonValue::Kind::kFalse;
        return ConsumeWord("false") || Fail("bad literal");
      case 't':
        value->kind = JsonValue::Kind::kTrue;
        return ConsumeWord("true") || Fail("bad literal");
      case '"':
        value->kind = JsonValue::Kind::kString;
        return ReadString(&value->text);
      case '[':
        value->kind = JsonValue::Kind::kArray;
        return ReadArray(depth, value);
      case '{':
        value->kind = JsonValue::Kind::kObject;
        return ReadObject(depth, value);
      default:
        value->kind = JsonValue::Kind::kInteger;
        return ReadInteger(value);
    }
  }

  bool ReadArray(int depth, JsonValue* value) {
    ++pos_;  // the '['
    if (ConsumeChar(']')) return true;
    do {
      value->items.emplace_back();
      if (!ReadValue(depth + 1, &value->items.back())) return false;
    } while (ConsumeChar(','));
    return ConsumeChar(']') || Fail("expected ',' or ']'");
  }

  bool ReadObject(int depth, JsonValue* value) {
    ++pos_;  // the '{'
    if (ConsumeChar('}')) return true;
    do {
      value->keys.emplace_back();
      value->items.emplace_back();
      if (AtEnd() || Peek() != '"') return Fail("expected a key");
      if (!ReadString(&value->keys.back())) return false;
      if (!ConsumeChar(':')) return Fail("expected ':'");
      if (!ReadValue(depth + 1, &value->items.back())) return false;
    } while (ConsumeChar(','));
    return ConsumeChar('}') || Fail("expected ',' or '}'");
  }

  // -? (0 | [1-9][0-9]*) within the range of int64_t. A fraction or an
  // exponent after it is refused rather than left to the caller.
  bool ReadInteger(JsonValue* value) {
    const size_t start = pos_;
    const bool negative = ConsumeChar('-');
    if (AtEnd() || !IsDigit(Peek())) {
      return Fail(negative ? "expected a digit" : "expected a value");
    }
    // The magnitude may reach 2^63 only for a negative integer.
    const uint64_t limit = (uint64_t{1} << 63) - (negative ? 0 : 1);
    uint64_t magnitude = 0;
    if (ConsumeChar('0')) {
      if (!AtEnd() && IsDigit(Peek())) return Fail("leading zero");
    } else {
      while (!AtEnd() && IsDigit(Peek())) {
        const uint64_t digit = Peek() - '0';
        if (magnitude > (limit - digit) / 10) {
          return Fail("integer out of range");
        }
        magnitude = magnitude * 10 + digit;
        ++pos_;
      }
    }
    if (!AtEnd() && (Peek() == '.' || Peek() == 'e' || Peek() == 'E')) {
      return Fail("a number that is not an integer");
    }
    value->text.assign(text_, start, pos_ - start);
    value->integer = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    return true;
  }

  bool ReadString(std::string* out) {
    ++pos_;  // the opening '"'
    while (!AtEnd()) {
      const auto byte = static_cast<unsigned char>(Peek());
      if (byte == '"') {
        ++pos_;
        return true;
      }
      if (byte < 0x20) return Fail("unescaped control character in a string");
      if (byte == '\\') {
        ++pos_;
        if (!ReadEscape(out)) return false;
        continue;
      }
      // A run of characters that stand for themselves, taken at once.
      const size_t start = pos_;
      while (!AtEnd() && Peek() != '"' && Peek() != '\\' &&
             static_cast<unsigned char>(Peek()) >= 0x20) {
        char32_t code_point;
        const size_t length = WellFormedUtf8Length(text_, pos_, &code_point);
        if (length == 0) return Fail("ill-formed UTF-8 in a string");
        pos_ += length;
      }
      out->append(text_, start, pos_ - start);
    }
    return Fail("unterminated string");
  }

  // The escape after a backslash, decoded onto `out`.
  bool ReadEscape(std::string* out) {
    constexpr std::string_view kLetters = "\"\\/bfnrt";
    constexpr std::string_view kBytes = "\"\\/\b\f\n\r\t";
    if (AtEnd()) return Fail("unterminated string");
    if (ConsumeChar('u')) return ReadUnicodeEscape(out);
    const size_t at = kLetters.find(Peek());
    if (at == std::string_view::npos) return Fail("bad escape");
    ++pos_;
    *out += kBytes[at];
    return true;
  }

  // XXXX after "\u"; a high surrogate must be followed by "\u" and a low one.
  bool ReadUnicodeEscape(std::string* out) {
    char32_t unit;
    if (!ReadHex4(&unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return Fail("lone low surrogate");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      char32_t low;
      if (!ConsumeWord("\\u")) return Fail("lone high surrogate");
      if (!ReadHex4(&low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return Fail("lone high surrogate");
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(unit, *out);
    return true;
  }

  bool ReadHex4(char32_t* unit) {
    if (text_.size() - pos_ < 4) return Fail("short \\u escape");
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexValue(text_[pos_ + i]);
      if (digit < 0) return Fail("bad \\u escape");
      value = value * 16 + digit;
    }
    pos_ += 4;
    *unit = value;
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string reason_;  // of the first error; empty while there is none
  size_t failed_at_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Member(std::string_view key) const {
  if (kind != Kind::kObject) return nullptr;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return &items[i];
  }
  return nullptr;
}

std::optional<JsonValue> ParseCompactJson(std::string_view text,
                                          std::string* error) {
  return JsonReader(text).ReadDocument(error);
}

}  // namespace quillotrax::testing
