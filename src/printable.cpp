#include "printable.h"

namespace quillotrax {

bool IsPrintable(char32_t c) { return c >= 0x20 && c < 0x7F; }

}  // namespace quillotrax
