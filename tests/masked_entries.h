// The diagnostic entries as tests compare them: the parts that change from
// run to run (the local date and time of each entry, the elapsed time of a
// read) replaced by fixed marks, in what the tool wrote and in the entries a
// test expects alike.
#ifndef QUILLOTRAX_TESTS_MASKED_ENTRIES_H_
#define QUILLOTRAX_TESTS_MASKED_ENTRIES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quillotrax::testing {

// `out` with each entry header's date and time replaced by
// "YYYY/MM/DD hh:mm:ss " and each elapsed time piece by "[N.NNNms] ".
// Neither can occur in the JSON text, which holds no raw carriage return or
// escape character.
std::string MaskVolatileFields(std::string_view out);

// The entries, masked as MaskVolatileFields masks them, for the call at
// `position` ("quillotrax/main.cpp:N").
std::string MaskedOpenFailureEntry(std::string_view position,
                                   std::string_view error_text);
std::string MaskedStatementErrorEntry(std::string_view position,
                                      std::string_view errors, int64_t rows);
std::string MaskedSlowStatementEntry(std::string_view position, int64_t rows);

}  // namespace quillotrax::testing

#endif  // QUILLOTRAX_TESTS_MASKED_ENTRIES_H_
