// The printable characters of Unicode 15.0: general categories L, M, N, P
// and S, and the space U+0020. The ranges are generated from the Unicode
// character database; see tools/gen_printable.py.
#ifndef QUILLOTRAX_SRC_PRINTABLE_H_
#define QUILLOTRAX_SRC_PRINTABLE_H_

namespace quillotrax {

// Whether code point `c` (any value, also beyond U+10FFFF) is printable.
bool IsPrintable(char32_t c);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_PRINTABLE_H_
