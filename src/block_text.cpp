#include "block_text.h"

#include <errno.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "fatal.h"

namespace quillotrax {
namespace {

constexpr size_t kPageBytes = size_t{4} << 10;
// The first block is small, so that a short text costs little; each later
// one is as large as the text so far, up to the largest.
constexpr size_t kFirstBlockBytes = size_t{64} << 10;
constexpr size_t kLargestBlockBytes = size_t{256} << 20;
// How far ahead of the writer pages are made present at once.
constexpr size_t kPresentAheadBytes = size_t{2} << 20;

size_t RoundUp(size_t n, size_t multiple) {
  return (n + multiple - 1) / multiple * multiple;
}

[[noreturn]] void OutOfMemory() {
  DieOfFatalFault("fatal error: out of memory for the output text\n");
}

// Maps `size` bytes of fresh memory, in small pages whatever the host's
// default: huge pages cost far more where the host has not yet backed the
// memory, as on a freshly started virtual host. There, 600 MB took 1.68 s in
// huge pages asked for against 0.45 s in small ones (0.18 s against 0.20 s
// once the host's memory was warm); huge pages given unasked took 1.22 s
// fresh and 0.17 s warm, small ones 0.81 s and 0.24 s.
char* MapBlock(size_t size) {
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) OutOfMemory();
  (void)madvise(mapped, size, MADV_NOHUGEPAGE);  // a hint; may be refused
  return static_cast<char*>(mapped);
}

// Makes the pages of [start, start + size) present and writable in one call.
// Where the system cannot do that, each page comes on its first write.
// Against a fault per page: 600 MB in 0.20 s for 0.24 s, fresh 0.45 for 0.53.
void MakePresent(char* start, size_t size) {
  static bool unsupported = false;
  if (unsupported || madvise(start, size, MADV_POPULATE_WRITE) == 0) return;
  if (errno == ENOMEM) OutOfMemory();
  unsupported = true;
}

}  // namespace

BlockText::BlockText(BlockText&& other) noexcept
    : blocks_(std::exchange(other.blocks_, {})),
      end_(std::exchange(other.end_, nullptr)),
      ready_end_(std::exchange(other.ready_end_, nullptr)),
      block_end_(std::exchange(other.block_end_, nullptr)) {}

BlockText& BlockText::operator=(BlockText&& other) noexcept {
  if (this != &other) {
    Release();
    blocks_ = std::exchange(other.blocks_, {});
    end_ = std::exchange(other.end_, nullptr);
    ready_end_ = std::exchange(other.ready_end_, nullptr);
    block_end_ = std::exchange(other.block_end_, nullptr);
  }
  return *this;
}

BlockText::~BlockText() { Release(); }

void BlockText::Release() {
  for (const Block& block : blocks_) munmap(block.base, block.mapped);
  blocks_.clear();
}

void BlockText::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t piece = std::min(bytes.size(), kLargestRoom);
    char* p = Room(piece);
    std::memcpy(p, bytes.data(), piece);
    Advance(p + piece);
    bytes.remove_prefix(piece);
  }
}

std::vector<std::string_view> BlockText::Pieces() const {
  std::vector<std::string_view> pieces;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const size_t used = i + 1 < blocks_.size()
                            ? blocks_[i].used
                            : static_cast<size_t>(end_ - blocks_[i].base);
    if (used != 0) pieces.emplace_back(blocks_[i].base, used);
  }
  return pieces;
}

size_t BlockText::size() const {
  size_t bytes = 0;
  for (const std::string_view piece : Pieces()) bytes += piece.size();
  return bytes;
}

char* BlockText::MakeRoom(size_t n) {
  if (static_cast<size_t>(block_end_ - end_) < n) {
    BeginBlock(n);
  }
  // Pages ahead of the writer, never beyond its block: a block's unused end
  // stays unbacked.
  char* const ready =
      std::min(block_end_, std::max(end_ + n, ready_end_ + kPresentAheadBytes));
  MakePresent(ready_end_, static_cast<size_t>(ready - ready_end_));
  ready_end_ = ready;
  return end_;
}

void BlockText::BeginBlock(size_t n) {
  size_t text_bytes = 0;
  if (!blocks_.empty()) {
    blocks_.back().used = static_cast<size_t>(end_ - blocks_.back().base);
    for (const Block& block : blocks_) text_bytes += block.used;
  }
  size_t size = std::clamp(text_bytes, kFirstBlockBytes, kLargestBlockBytes);
  size = RoundUp(std::max(size, n), kPageBytes);
  char* base = MapBlock(size);
  blocks_.push_back({base, size, 0});
  end_ = ready_end_ = base;
  block_end_ = base + size;
}

}  // namespace quillotrax
