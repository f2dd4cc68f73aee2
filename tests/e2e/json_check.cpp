/*
 * Checks and parses JSON text that has no whitespace between tokens, building a JsonValue tree. A
 * recursive-descent Parser moves one byte cursor through the text, dispatching on each value's
 * first byte to readers for literals, strings, numbers, arrays and objects; containers recurse
 * with a depth counter. Every reader returns false at the first problem, and Fail keeps only that
 * first reason, which ParseDocument reports with the cursor offset. Strings are decoded (escapes,
 * surrogate pairs re-encoded as UTF-8, raw bytes checked by DecodeUtf8), while numbers keep their
 * source text. Objects hold keys and values in parallel vectors that Member searches in order.
 */
#include "tests/e2e/json_check.h"

#include <cstdint>

#include "src/utf8.h"

namespace quillotrax::e2e {
namespace {

// Limit on container depth: the top-level value is depth 0, and a value at depth 65 fails.
constexpr int kMaxDepth = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a non-hex byte, which ParseHex4 turns into an error.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes one code point as 1 to 4 UTF-8 bytes; for example 0xE9 becomes 0xC3 0xA9.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Recursive descent over the text; the first error stops it.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The whole text must be consumed, so "truex" reads "true" and then fails with "trailing bytes
  // at byte 4".
  std::optional<JsonValue> ParseDocument(std::string& error) {
    JsonValue value;
    if (ParseValue(value, 0) && pos_ != text_.size()) Fail("trailing bytes");
    if (!error_.empty()) {
      error = error_ + " at byte " + std::to_string(pos_);
      return std::nullopt;
    }
    return value;
  }

 private:
  // Keeps only the first reason, so outer readers that fail because an inner one failed cannot
  // overwrite it. It always returns false, so callers can return its result.
  bool Fail(std::string_view reason) {
    if (error_.empty()) error_ = reason;
    return false;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  bool Consume(char c) {
    // Peek yields '\0' at the end, so the AtEnd test stops Consume('\0') from matching past the
    // text.
    if (Peek() != c || AtEnd()) return false;
    ++pos_;
    return true;
  }
  bool ConsumeWord(std::string_view word) {
    // substr clamps at the end, so a truncated "tru" simply mismatches.
    if (text_.substr(pos_, word.size()) != word) return Fail("bad literal");
    pos_ += word.size();
    return true;
  }

  bool ParseValue(JsonValue& value, int depth) {
    if (depth > kMaxDepth) return Fail("nested too deeply");
    switch (Peek()) {
      case 'n':
        value.kind = JsonValue::Kind::kNull;
        return ConsumeWord("null");
      case 't':
        value.kind = JsonValue::Kind::kTrue;
        return ConsumeWord("true");
      case 'f':
        value.kind = JsonValue::Kind::kFalse;
        return ConsumeWord("false");
      case '"':
        value.kind = JsonValue::Kind::kString;
        return ParseString(value.text);
      case '[':
        return ParseArray(value, depth);
      case '{':
        return ParseObject(value, depth);
      // Any other byte falls through to ParseNumber, including whitespace and end of input;
      // ParseNumber then reports "expected a value".
      default:
        return ParseNumber(value);
    }
  }

  bool ParseArray(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::kArray;
    ++pos_;
    if (Consume(']')) return true;
    do {
      // The slot is appended first and filled in place. A trailing comma, as in "[1,]", fails when
      // ParseNumber meets ']'.
      value.items.emplace_back();
      if (!ParseValue(value.items.back(), depth + 1)) return false;
    } while (Consume(','));
    return Consume(']') || Fail("expected ',' or ']'");
  }

  bool ParseObject(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::kObject;
    ++pos_;
    if (Consume('}')) return true;
    do {
      // Key and value slots are added together, so keys[i] always pairs with items[i]; duplicate
      // keys are both kept.
      value.keys.emplace_back();
      value.items.emplace_back();
      if (Peek() != '"') return Fail("expected a key");
      if (!ParseString(value.keys.back())) return false;
      if (!Consume(':')) return Fail("expected ':'");
      if (!ParseValue(value.items.back(), depth + 1)) return false;
    } while (Consume(','));
    return Consume('}') || Fail("expected ',' or '}'");
  }

  bool ConsumeDigits() {
    const size_t start = pos_;
    while (IsDigit(Peek())) ++pos_;
    return pos_ > start;
  }

  bool ParseNumber(JsonValue& value) {
    const size_t start = pos_;
    Consume('-');
    // A lone 0 may not be followed by digits. "-0.5e+3" passes as minus, 0, ".5", then "e+3".
    if (Consume('0')) {
      if (IsDigit(Peek())) return Fail("leading zero");
    } else if (!ConsumeDigits()) {
      return Fail("expected a value");
    }
    if (Consume('.') && !ConsumeDigits()) return Fail("bad fraction");
    if (Consume('e') || Consume('E')) {
      if (!Consume('+')) Consume('-');
      if (!ConsumeDigits()) return Fail("bad exponent");
    }
    value.kind = JsonValue::Kind::kNumber;
    // The number is kept as its exact source text, not converted.
    value.text = std::string(text_.substr(start, pos_ - start));
    return true;
  }

  // Reads the four hex digits of a \u escape.
  bool ParseHex4(char32_t& unit) {
    // Needs four bytes left. pos_ moves past each digit, so a bad digit's error offset points just
    // after it.
    if (text_.size() - pos_ < 4) return Fail("short \\u escape");
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexValue(text_[pos_++]);
      if (digit < 0) return Fail("bad \\u escape");
      unit = unit * 16 + static_cast<char32_t>(digit);
    }
    return true;
  }

  // After "\u": one code unit, or a surrogate pair written as two escapes.
  bool ParseUnicodeEscape(std::string& out) {
    char32_t unit;
    if (!ParseHex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return Fail("lone low surrogate");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      char32_t low;
      if (!Consume('\\') || !Consume('u') || !ParseHex4(low) || low < 0xDC00 ||
          low > 0xDFFF) {
        return Fail("lone high surrogate");
      }
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(unit, out);
    return true;
  }

  bool ParseEscape(std::string& out) {
    // Parallel tables: kTo[i] is the byte that escape letter kFrom[i] stands for.
    constexpr std::string_view kFrom = "\"\\/bfnrt";
    constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
    const char c = Peek();
    ++pos_;
    if (c == 'u') return ParseUnicodeEscape(out);
    const size_t at = kFrom.find(c);
    // End of input reads as '\0' and fails here.
    if (at == std::string_view::npos || c == '\0') return Fail("bad escape");
    out += kTo[at];
    return true;
  }

  bool ParseString(std::string& out) {
    ++pos_;
    while (!AtEnd()) {
      const auto byte = static_cast<unsigned char>(text_[pos_]);
      if (byte == '"') {
        ++pos_;
        return true;
      }
      // Raw bytes below 0x20 are rejected, since inside strings they must be escaped.
      if (byte < 0x20) return Fail("unescaped control byte in a string");
      if (byte == '\\') {
        ++pos_;
        if (!ParseEscape(out)) return false;
        continue;
      }
      // Other bytes are copied unchanged once DecodeUtf8 accepts a whole sequence at pos_; a
      // length of 0 is taken as rejection.
      const int length = DecodeUtf8(text_, pos_).length;
      if (length == 0) return Fail("ill-formed UTF-8 in a string");
      out.append(text_.substr(pos_, length));
      pos_ += length;
    }
    return Fail("unterminated string");
  }

  // A view of the caller's text, so that text must outlive the Parser; ParseCompactJson uses the
  // parser only within one call.
  std::string_view text_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

// A linear scan that returns the first matching key, or nullptr for a non-object or a missing key.
const JsonValue* JsonValue::Member(std::string_view key) const {
  if (kind != Kind::kObject) return nullptr;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return &items[i];
  }
  return nullptr;
}

std::optional<JsonValue> ParseCompactJson(std::string_view text,
                                          std::string& error) {
  // Uses a fresh parser per call. error is written only when parsing fails.
  return Parser(text).ParseDocument(error);
}

}  // namespace quillotrax::e2e
