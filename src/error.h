// Errors as values.
//
// `Error` is the one error type of the tool: a text, and for a failed SQLite
// call its primary result code and the system error number read from the
// connection.
// `Result<T>` holds a value or an error, never both. `CollectedError` gathers
// the errors of one table read into a single text.
#ifndef QUILLOTRAX_SRC_ERROR_H_
#define QUILLOTRAX_SRC_ERROR_H_

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quillotrax {

class Error {
 public:
  // A plain error: a fixed text with no database codes.
  explicit Error(std::string text) : text_(std::move(text)) {}

  // The error of a failed SQLite call. `text` is the full error text (the
  // message, and the system error text where one applies).
  Error(std::string text, int primary_code, int system_errno)
      : text_(std::move(text)),
        primary_code_(primary_code),
        system_errno_(system_errno) {}

  const std::string& text() const { return text_; }
  int primary_code() const { return primary_code_; }  // 0 for a plain error
  int system_errno() const { return system_errno_; }  // 0 when none applies

 private:
  std::string text_;
  int primary_code_ = 0;
  int system_errno_ = 0;
};

// A value of type T or an Error.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// The errors of one read, in the order they were added, as one text: empty
// while nothing was added, else every added text joined by "; ". Nothing added
// is ever dropped or merged, also a text equal to an earlier one.
class CollectedError {
 public:
  void Add(std::string_view text) {
    if (present_) text_ += "; ";
    text_ += text;
    present_ = true;
  }

  bool present() const { return present_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  bool present_ = false;  // an added error may itself have an empty text
};

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_ERROR_H_
