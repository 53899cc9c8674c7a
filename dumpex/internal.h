// Shared inside the dumpex library: the portable kernels, made from the converters' own tables.
#pragma once

#include <cstddef>

#include "dumpex/dumpex.h"

namespace dumpex {

// The value of c as a hex digit of either case, -1 when it is none.
int HexDigitValue(unsigned char c);

// The portable kernels (see DumpKernels in dumpex.h).
std::size_t EncodeLinesPortable(const unsigned char* bytes, std::size_t count, int n, DumpForm form,
                                int k, bool rotate, unsigned char* text);
std::size_t DecodeLinesPortable(const unsigned char* text, std::size_t available,
                                std::size_t length, int k, bool rotate, unsigned char* out,
                                std::size_t& lines);

}  // namespace dumpex
