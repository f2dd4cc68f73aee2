// A text that grows only at its end and is held in large blocks of memory
// that never move: what is written stays where it was written until the text
// is destroyed, so the text is never copied as it grows.
//
// Blocks are mapped from the system in small pages as the text needs them,
// each about as large as the text so far (64 KiB to 256 MiB), and their
// pages are made present a little ahead of the writer, 2 MiB per system
// call, instead of one fault per page; the unused end of a block takes no
// memory.
//
// Running out of memory is a fatal fault: when the system refuses a block or
// its pages at once, the process ends with status 2 and a message on
// standard error, having written nothing of the text. Where the system
// promises memory that it cannot give later (overcommit), its own
// out-of-memory handling ends the process instead.
#ifndef QUILLOTRAX_SRC_BLOCK_TEXT_H_
#define QUILLOTRAX_SRC_BLOCK_TEXT_H_

#include <cstddef>
#include <string_view>
#include <vector>

namespace quillotrax {

class BlockText {
 public:
  // The most room that the writers ask for at once (see Room()).
  static constexpr size_t kLargestRoom = size_t{1} << 20;

  BlockText() = default;
  BlockText(BlockText&& other) noexcept;
  BlockText& operator=(BlockText&& other) noexcept;
  BlockText(const BlockText&) = delete;
  BlockText& operator=(const BlockText&) = delete;
  ~BlockText();

  // At least `n` writable bytes at the end of the text, in one piece; a
  // pointer to the first. What lies there is not part of the text until
  // Advance() claims it. When the current block has less room left, a new
  // block of at least `n` bytes begins and the old block's rest stays unused
  // (up to 2 MiB of it made present already); the writers therefore ask for
  // at most kLargestRoom at a time.
  char* Room(size_t n) {
    if (static_cast<size_t>(ready_end_ - end_) < n) return MakeRoom(n);
    return end_;
  }

  // Makes the bytes from the last Room() up to `end` part of the text.
  void Advance(char* end) { end_ = end; }

  // Appends `bytes` (of any length).
  void Append(std::string_view bytes);

  // The text in order, as the used part of each block; no piece is empty.
  std::vector<std::string_view> Pieces() const;

  // The number of bytes in the text.
  size_t size() const;

 private:
  struct Block {
    char* base;
    size_t mapped;  // bytes mapped from `base` on
    size_t used;    // bytes of the text in it, set when the next one begins
  };

  char* MakeRoom(size_t n);
  void BeginBlock(size_t n);
  void Release();

  std::vector<Block> blocks_;
  char* end_ = nullptr;        // the end of the text
  char* ready_end_ = nullptr;  // the end of the present pages ahead of it
  char* block_end_ = nullptr;  // the end of the current block
};

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_BLOCK_TEXT_H_
