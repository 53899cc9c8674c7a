// The data-parallel kernels of the converter, chosen at run time for the CPU.
#pragma once

#include <vector>

#include "dumpex/convert.h"

namespace dumpex {

// The fastest kernels this CPU runs; the portable ones in a build without them.
const DumpKernels& FastestKernels();

// Every set of kernels this CPU can run, the portable set first (for tests and benchmarks).
std::vector<const DumpKernels*> RunnableKernels();

}  // namespace dumpex
