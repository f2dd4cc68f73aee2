// The English text of a system error number, fixed and independent of the
// locale: the C library's description with its first letter in lower case
// ("no such file or directory"), and "errno N" for numbers without one.
#ifndef QUILLOTRAX_SRC_SYSTEM_ERROR_TEXT_H_
#define QUILLOTRAX_SRC_SYSTEM_ERROR_TEXT_H_

#include <string>

namespace quillotrax {

// The text of system error number `n`: a fixed text for 1 to 132 except 41
// and 58; "errno " and n in decimal for those two, for 0, for negative
// numbers and for every number from 133 up.
std::string SystemErrorText(int n);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_SYSTEM_ERROR_TEXT_H_
