// libFuzzer target for the data-parallel kernels: every set this CPU runs must read any text,
// cut into blocks anywhere, exactly as the portable set does (the same bytes, the same fault at
// the same line and column), and dump any bytes exactly as it does.
//
// Input: one byte of flags, then the payload. Flags bit 0: /R; bit 1: read the text in blocks of
// (payload length / 3 + 1) characters; bit 2: the text is the plain dump of the payload with n
// from the flags (bits 3-7) and two characters spoilt at places the payload's last bytes choose,
// so that most runs reach the kernels' whole lines; otherwise the text is the payload itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dumpex/convert.h"
#include "dumpex/simd.h"

namespace {

using namespace dumpex;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Dump(const DumpKernels& kernels, const std::string& bytes, const DumpLayout& layout) {
  UseKernels(kernels);
  std::vector<unsigned char> text(DumpTextBound(bytes.size()));
  StartDump(layout);
  std::size_t length =
      DumpBlock(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text.data());
  length += FinishDump(text.data() + length);
  return std::string(reinterpret_cast<const char*>(text.data()), length);
}

struct Reading {
  std::string Bytes;
  HexFault Fault;
};

Reading Read(const DumpKernels& kernels, const std::string& text, bool rotate, std::size_t block) {
  UseKernels(kernels);
  StartHexReader(rotate);
  Reading result{"", {}};
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t at = 0; at < text.size() && !HexReaderEnded(); at += block) {
    const std::size_t length = text.size() - at < block ? text.size() - at : block;
    std::vector<unsigned char> out(length / 2 + 1);
    result.Bytes.append(reinterpret_cast<const char*>(out.data()),
                        ReadHexBlock(data + at, length, out.data()));
  }
  if (!HexReaderEnded()) FinishHexReader();
  result.Fault = LastHexFault();
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<const DumpKernels*> kKernels = RunnableKernels();
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const bool rotate = (flags & 1) != 0;
  std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string text = payload;
  if ((flags & 4) != 0 && payload.size() >= 4) {
    const std::string tail = payload.substr(payload.size() - 4);
    payload.resize(payload.size() - 4);
    const DumpLayout layout{DumpForm::kPlain, (flags >> 3) % 80 + 1, rotate};
    const std::string expected = Dump(PortableKernels(), payload, layout);
    for (const DumpKernels* kernels : kKernels) Check(Dump(*kernels, payload, layout) == expected);
    text = expected;
    for (int i = 0; i < 2 && !text.empty(); ++i) {
      text[static_cast<unsigned char>(tail[2 * i]) * 7919u % text.size()] = tail[2 * i + 1];
    }
  }
  const std::size_t block = (flags & 2) != 0 ? text.size() / 3 + 1 : text.size() + 1;
  const Reading expected = Read(PortableKernels(), text, rotate, block);
  for (const DumpKernels* kernels : kKernels) {
    const Reading result = Read(*kernels, text, rotate, block);
    Check(result.Bytes == expected.Bytes);
    Check(result.Fault.Kind == expected.Fault.Kind);
    Check(result.Fault.Line == expected.Fault.Line && result.Fault.Column == expected.Fault.Column);
  }
  UseKernels(PortableKernels());
  return 0;
}
