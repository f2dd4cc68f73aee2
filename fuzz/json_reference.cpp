/*
 * Reads a whole text into a JsonValue tree by recursive descent over one shared position pos_ in
 * text_. ReadValue dispatches on the first byte to the readers for words, strings, arrays, objects
 * and numbers, and each reader moves pos_ past what it accepts. A reader returns false at the
 * first byte outside the grammar, and that false propagates up, so ParseCompactJson gives nullopt
 * and the partly filled value is dropped. ReadDocument also requires pos_ to end exactly at the
 * end of the text.
 */
#include "fuzz/json_reference.h"

#include "fuzz/fuzz_check.h"

namespace quillotrax::fuzzing {
namespace {

// Nesting deeper than this is refused; the texts under test nest two deep.
constexpr int kMaxDepth = 64;

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> ReadDocument() {
    JsonValue value;
    // A valid value followed by anything, even a space, is refused.
    if (!ReadValue(0, &value) || pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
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
    // Each nested array or object adds one level, and a value at depth 65 is refused, even a
    // scalar.
    if (AtEnd() || depth > kMaxDepth) return false;
    switch (Peek()) {
      case 'n':
        value->kind = JsonValue::Kind::kNull;
        return ConsumeWord("null");
      case 'f':
        value->kind = JsonValue::Kind::kFalse;
        return ConsumeWord("false");
      case 't':
        value->kind = JsonValue::Kind::kTrue;
        return ConsumeWord("true");
      case '"':
        value->kind = JsonValue::Kind::kString;
        return ReadString(&value->text);
      case '[':
        value->kind = JsonValue::Kind::kArray;
        return ReadArray(depth, value);
      case '{':
        value->kind = JsonValue::Kind::kObject;
        return ReadObject(depth, value);
      // Every other first byte goes to ReadNumber, which refuses whatever cannot start a number.
      default:
        value->kind = JsonValue::Kind::kNumber;
        return ReadNumber(&value->text);
    }
  }

  bool ReadArray(int depth, JsonValue* value) {
    // The caller has already seen '[', so this only steps past it.
    ConsumeChar('[');
    if (ConsumeChar(']')) return true;
    do {
      value->items.emplace_back();
      if (!ReadValue(depth + 1, &value->items.back())) return false;
    } while (ConsumeChar(','));
    return ConsumeChar(']');
  }

  bool ReadObject(int depth, JsonValue* value) {
    ConsumeChar('{');
    if (ConsumeChar('}')) return true;
    do {
      value->keys.emplace_back();
      value->items.emplace_back();
      // keys and items grow together, which keeps keys[i] paired with items[i].
      if (AtEnd() || Peek() != '"' || !ReadString(&value->keys.back()) ||
          !ConsumeChar(':') || !ReadValue(depth + 1, &value->items.back())) {
        return false;
      }
    } while (ConsumeChar(','));
    return ConsumeChar('}');
  }

  // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  bool ReadNumber(std::string* token) {
    const size_t start = pos_;
    ConsumeChar('-');
    // A leading zero ends the integer part: in 01 the token is 0, and the caller then fails at the
    // 1.
    if (ConsumeChar('0')) {
    } else if (!AtEnd() && Peek() >= '1' && Peek() <= '9') {
      ConsumeDigits();
    } else {
      return false;
    }
    // A '.' needs at least one digit after it, so 1. is refused.
    if (ConsumeChar('.') && ConsumeDigits() == 0) return false;
    if (ConsumeChar('e') || ConsumeChar('E')) {
      if (!ConsumeChar('+')) ConsumeChar('-');
      if (ConsumeDigits() == 0) return false;
    }
    token->assign(text_, start, pos_ - start);
    return true;
  }

  size_t ConsumeDigits() {
    const size_t start = pos_;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++pos_;
    return pos_ - start;
  }

  bool ReadString(std::string* out) {
    ConsumeChar('"');
    while (!AtEnd()) {
      const auto byte = static_cast<unsigned char>(Peek());
      if (byte == '"') {
        ++pos_;
        return true;
      }
      // Raw control bytes must be escaped, so any byte below 0x20 is refused.
      if (byte < 0x20) return false;
      if (byte == '\\') {
        ++pos_;
        if (!ReadEscape(out)) return false;
        continue;
      }
      // A run of characters that stand for themselves, taken at once.
      const size_t start = pos_;
      while (!AtEnd() && Peek() != '"' && Peek() != '\\' &&
             static_cast<unsigned char>(Peek()) >= 0x20) {
        char32_t cp;
        // A return of 0 marks an ill-formed byte sequence and refuses the whole string.
        const size_t length = WellFormedUtf8Length(text_, pos_, &cp);
        if (length == 0) return false;
        pos_ += length;
      }
      // Raw bytes are copied unchanged; only escapes are decoded.
      out->append(text_, start, pos_ - start);
    }
    // A string that reaches the end of the text without a closing quote is refused.
    return false;
  }

  // The escape after a backslash, decoded onto `out`.
  bool ReadEscape(std::string* out) {
    if (AtEnd()) return false;
    const char letter = text_[pos_++];
    switch (letter) {
      case '"':
      case '\\':
      case '/':
        *out += letter;
        return true;
      case 'b':
        *out += '\b';
        return true;
      case 'f':
        *out += '\f';
        return true;
      case 'n':
        *out += '\n';
        return true;
      case 'r':
        *out += '\r';
        return true;
      case 't':
        *out += '\t';
        return true;
      case 'u':
        return ReadUnicodeEscape(out);
      default:
        return false;
    }
  }

  // XXXX after "\u"; a high surrogate must be followed by "\u" and a low one.
  bool ReadUnicodeEscape(std::string* out) {
    char32_t unit;
    if (!ReadHex4(&unit)) return false;
    // A low surrogate with no high surrogate before it is refused.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      char32_t low;
      if (!ConsumeWord("\\u") || !ReadHex4(&low) || low < 0xDC00 ||
          low > 0xDFFF) {
        return false;
      }
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(unit, *out);
    return true;
  }

  bool ReadHex4(char32_t* unit) {
    // pos_ never exceeds the size, so this cannot underflow; pos_ moves only after all four hex
    // digits are read.
    if (text_.size() - pos_ < 4) return false;
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_ + i];
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return false;
      }
      v = v * 16 + digit;
    }
    pos_ += 4;
    *unit = v;
    return true;
  }

  // This is a view, so the caller's text must outlive the reader; ParseCompactJson uses the reader
  // only within its own call.
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<JsonValue> ParseCompactJson(std::string_view text) {
  return JsonReader(text).ReadDocument();
}

}  // namespace quillotrax::fuzzing
