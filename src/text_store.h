// The text store: copies of byte strings kept in large blocks, so that a list
// of many records holds its texts in a few allocations instead of one per
// text.
//
// Invariants: a kept text never moves and never changes; every view that the
// store hands out stays valid until the store is destroyed, also after the
// store has been moved (the blocks move with it). Texts are freed only all at
// once, with the store. A text may hold any bytes, zero bytes included.
#ifndef QUILLOTRAX_SRC_TEXT_STORE_H_
#define QUILLOTRAX_SRC_TEXT_STORE_H_

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace quillotrax {

class TextStore {
 public:
  // The size of a shared block. A text longer than a quarter of it gets a
  // block of its own, of exactly its size, so a new shared block is started
  // only while at most a quarter of the current one is left unused.
  static constexpr size_t kBlockBytes = size_t{1} << 20;
  static constexpr size_t kLongestShared = kBlockBytes / 4;

  TextStore() = default;
  TextStore(TextStore&& other) noexcept;
  TextStore& operator=(TextStore&& other) noexcept;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  ~TextStore() = default;

  // A view of a copy of `bytes` kept in the store. An empty input gives an
  // empty view and takes no room.
  std::string_view Copy(std::string_view bytes);

  // Lets `write` generate a text straight into the store: it is called once
  // with room for `most` bytes and returns the end of what it wrote there
  // (at most `most` bytes). Gives a view of the bytes written; writing none
  // gives an empty view. For example, an integer in decimal:
  //   texts.Generate(20, [v](char* p) {
  //     return std::to_chars(p, p + 20, v).ptr;
  //   });
  template <typename Write>
  std::string_view Generate(size_t most, Write write) {
    char* start = Room(most);
    return Keep(start, write(start));
  }

  // The bytes of all texts kept so far (room a Generate did not use is not
  // counted).
  size_t bytes() const { return bytes_; }

 private:
  // At least `n` writable bytes that the next Keep() may claim.
  char* Room(size_t n);
  // Claims the bytes from `start` (the last Room()) to `end`.
  std::string_view Keep(char* start, char* end);

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;  // the first free byte of the current block
  size_t left_ = 0;       // free bytes from next_ on
  size_t bytes_ = 0;
  bool room_is_own_block_ = false;  // the last Room() is a block of its own
};

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_TEXT_STORE_H_
