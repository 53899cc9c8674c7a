// Shared inside the dumpex library: the portable kernels, made from the converters' own tables.
#pragma once

#include <cstddef>

#include "dumpex/dumpex.h"

namespace dumpex {

// The value of c as a hex digit of either case, -1 when it is none.
int HexDigitValue(unsigned char c);

// The portable kernels (see DumpKernels in dumpex.h).
void EncodeGroupsPortable(const unsigned char* bytes, std::size_t groups, DumpForm form, int k,
                          bool rotate, unsigned char* text);
bool DecodeGroupsPortable(const unsigned char* text, std::size_t groups, unsigned char last, int k,
                          bool rotate, unsigned char* out);

}  // namespace dumpex
