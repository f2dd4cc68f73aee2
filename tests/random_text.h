// Random texts for the tests of the JSON writers, drawn mostly from the bytes
// that matter to them, so that UTF-8 sequences, broken ones and escapes meet
// often.
#ifndef QUILLOTRAX_TESTS_RANDOM_TEXT_H_
#define QUILLOTRAX_TESTS_RANDOM_TEXT_H_

#include <cstddef>
#include <iterator>
#include <random>
#include <string>

namespace quillotrax::testing {

// A random text of `length` bytes: about a quarter of them any byte, the
// rest picked from bytes that need an escape or begin, continue or break a
// UTF-8 sequence.
inline std::string RandomText(std::mt19937& random, size_t length) {
  static constexpr unsigned char kInteresting[] = {
      0x00, 0x0A, 0x0D, 0x1F, '"',  '\\', '<',  '>',  '&',  'a',
      0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xA8, 0xA9, 0xBF, 0xC0,
      0xC2, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<size_t> pick(0, std::size(kInteresting) - 1);
  std::string text(length, '\0');
  for (char& c : text) {
    c = static_cast<char>(any_byte(random) < 64 ? any_byte(random)
                                                : kInteresting[pick(random)]);
  }
  return text;
}

}  // namespace quillotrax::testing

#endif  // QUILLOTRAX_TESTS_RANDOM_TEXT_H_
