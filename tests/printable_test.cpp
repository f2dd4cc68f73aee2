/*
 * Tests IsPrintable on fixed code points and, when built with ICU, on every code point against
 * ICU's general categories. The fixed cases sit at range ends, controls, separators, format and
 * private use characters, and values beyond U+10FFFF. With ICU, one test requires Unicode 15.0 and
 * another compares all 0x110000 code points.
 */
#include "src/printable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#ifdef QUILLOTRAX_HAVE_ICU
#include <unicode/uchar.h>
#include <unicode/uversion.h>
#endif

namespace quillotrax {
namespace {

std::string CodePointText(char32_t c) {
  std::ostringstream text;
  // For 0x1FAF8 this gives "U+1FAF8".
  text << "U+" << std::hex << std::uppercase << static_cast<uint32_t>(c);
  return text.str();
}

// Fixed points of the table: the ends of ranges, the ranges that the
// database gives as first and last entries, and code points new in 15.0.
TEST(PrintableTest, KnownCodePoints) {
  const struct {
    char32_t c;
    bool printable;
  } cases[] = {
      {0x0000, false},     {0x001F, false},   {0x0020, true},
      {0x0041, true},      {0x007E, true},    {0x007F, false},
      {0x0085, false},     {0x00A0, false},   {0x00A1, true},
      {0x00AD, false},     {0x0378, false},   {0x0300, true},  // mark
      {0x0660, true},      {0x2028, false},   {0x3000, false},
      {0x3400, true},      {0x4DBF, true},    {0x4E00, true},
      {0x9FFF, true},      {0xAC00, true},    {0xD7A3, true},
      {0xD7A4, false},     {0xD800, false},   {0xDFFF, false},
      {0xE000, false},     {0xF8FF, false},   {0xFEFF, false},
      {0xFFFD, true},      {0xFFFF, false},   {0x1F600, true},
      {0x1FAF8, true},     {0x1FAF9, false},  {0x31350, true},
      {0x323AF, true},     {0x323B0, false},  {0xE0001, false},
      {0xE0100, true},     {0xE01EF, true},   {0xE01F0, false},
      {0xF0000, false},    {0x10FFFF, false}, {0x110000, false},
      {0xFFFFFFFF, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CodePointText(c.c));
    EXPECT_EQ(IsPrintable(c.c), c.printable);
  }
}

#ifdef QUILLOTRAX_HAVE_ICU

// The table is generated for Unicode 15.0; an ICU of another version would
// disagree on the code points assigned since.
TEST(PrintableTest, IcuImplementsUnicode15) {
  UVersionInfo version;
  u_getUnicodeVersion(version);
  EXPECT_EQ(version[0], 15);
  EXPECT_EQ(version[1], 0);
}

bool IcuPrintable(UChar32 c) {
  constexpr uint32_t kPrintableCategories =
      U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK;
  // Letters, marks, numbers, punctuation and symbols count as printable. Of the separators, only
  // the ASCII space does, so U+00A0 and U+3000 are not.
  return c == 0x20 || (U_MASK(u_charType(c)) & kPrintableCategories) != 0;
}

TEST(PrintableTest, AgreesWithIcuOnEveryCodePoint) {
  int mismatches = 0;
  // The loop stops at U+10FFFF; values above it, up to 0xFFFFFFFF, are checked only among the
  // fixed cases.
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    const bool want = IcuPrintable(c);
    // The counter still rises after 20, so the final check shows the full count while only the
    // first 20 get a message.
    if (IsPrintable(static_cast<char32_t>(c)) != want && ++mismatches <= 20) {
      ADD_FAILURE() << CodePointText(c) << " should "
                    << (want ? "be" : "not be") << " printable";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

#else

TEST(PrintableTest, AgreesWithIcuOnEveryCodePoint) {
  GTEST_SKIP() << "ICU was not found when the tests were built";
}

#endif

}  // namespace
}  // namespace quillotrax
