#include "printable.h"

#include <algorithm>
#include <iterator>

namespace quillotrax {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;  // included
};

// Sorted, disjoint and not adjacent.
constexpr CodePointRange kPrintableRanges[] = {
#include "printable_table.inc"
};

}  // namespace

bool IsPrintable(char32_t c) {
  if (c < 0x7F) return c >= 0x20;  // ASCII: the space and the graphic set
  // The first range that ends at or after c holds c if it starts at or before.
  const auto it = std::lower_bound(
      std::begin(kPrintableRanges), std::end(kPrintableRanges), c,
      [](const CodePointRange& range, char32_t cp) { return range.last < cp; });
  return it != std::end(kPrintableRanges) && it->first <= c;
}

}  // namespace quillotrax
