/*
 * Hands out copies carved from shared blocks or from a block of their own. Room picks the space
 * and Keep claims it, so the two must pair with nothing between, as Keep reads the flag Room set.
 */
#include "text_store.h"

#include <cstring>
#include <utility>

namespace quillotrax {

TextStore::TextStore(TextStore&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      next_(std::exchange(other.next_, nullptr)),
      left_(std::exchange(other.left_, 0)),
      bytes_(std::exchange(other.bytes_, 0)),
      room_is_own_block_(other.room_is_own_block_) {
  // A moved-from vector is left unspecified; clearing it, with next_ null and left_ 0, makes the
  // emptied store start a fresh block on its next use.
  other.blocks_.clear();
}

TextStore& TextStore::operator=(TextStore&& other) noexcept {
  if (this != &other) {
    blocks_ = std::move(other.blocks_);
    other.blocks_.clear();
    next_ = std::exchange(other.next_, nullptr);
    left_ = std::exchange(other.left_, 0);
    bytes_ = std::exchange(other.bytes_, 0);
    room_is_own_block_ = other.room_is_own_block_;
  }
  return *this;
}

std::string_view TextStore::Copy(std::string_view bytes) {
  if (bytes.empty()) return {};
  char* start = Room(bytes.size());
  std::memcpy(start, bytes.data(), bytes.size());
  return Keep(start, start + bytes.size());
}

// The blocks are left uninitialised: their pages are first touched when a
// text is written into them.
char* TextStore::Room(size_t n) {
  // Example: n = 300000 exceeds 262144, so it gets an exact block, and the shared block's next_
  // and left_ stay untouched.
  room_is_own_block_ = n > kLongestShared;
  if (room_is_own_block_) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(n));
    return blocks_.back().get();
  }
  if (left_ < n) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
    next_ = blocks_.back().get();
    left_ = kBlockBytes;
  }
  return next_;
}

std::string_view TextStore::Keep(char* start, char* end) {
  const size_t length = static_cast<size_t>(end - start);
  if (!room_is_own_block_) {
    next_ += length;
    left_ -= length;
  }
  bytes_ += length;
  return length == 0 ? std::string_view() : std::string_view(start, length);
}

}  // namespace quillotrax
