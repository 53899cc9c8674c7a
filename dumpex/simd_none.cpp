// The kernels of a build without a SIMD library: the portable ones only.
#include "dumpex/simd.h"

namespace dumpex {

const DumpKernels& FastestKernels() {
  return PortableKernels();
}

std::vector<const DumpKernels*> RunnableKernels() {
  return {&PortableKernels()};
}

}  // namespace dumpex
