// Shared inside the dumpex library: the portable kernels, made from the converters' own tables.
#pragma once

#include <cstddef>

#include "dumpex/convert.h"

namespace dumpex {

// The portable kernels (see DumpKernels in convert.h).
std::size_t EncodeLinesPortable(const unsigned char* bytes, std::size_t count, int n, DumpForm form,
                                int k, bool rotate, unsigned char* text);
std::size_t DecodeLinesPortable(const unsigned char* text, std::size_t available,
                                std::size_t length, int k, bool rotate, unsigned char* out,
                                std::size_t& lines);

}  // namespace dumpex
