// The choice of the kernels the converter uses (the portable set is the default), and the
// converter's reset.
#include "dumpex/convert.h"
#include "dumpex/internal.h"

namespace dumpex {
namespace {

constexpr DumpKernels kPortable = {"portable", EncodeLinesPortable, DecodeLinesPortable};

const DumpKernels* Kernels = &kPortable;  // the kernels in use

}  // namespace

const DumpKernels& PortableKernels() {
  return kPortable;
}

void UseKernels(const DumpKernels& kernels) {
  Kernels = &kernels;
}

const DumpKernels& ActiveKernels() {
  return *Kernels;
}

void ResetConverterState() {
  StartDump(DumpLayout{});
  StartHexReader(false);
}

}  // namespace dumpex
