// The floor of DUMPEX's benchmark: the I/O a conversion has to do and no work, through the same
// platform calls DUMPEX makes (the same temporary output, flushed and renamed at the end).
//   dumpex_floor OUTPUT BYTES WRITE_BLOCK               writes BYTES bytes, WRITE_BLOCK at a time
//   dumpex_floor OUTPUT BYTES WRITE_BLOCK INPUT READ_BLOCK
//       reads INPUT to its end, READ_BLOCK at a time, and writes BYTES bytes, one write of at
//       most WRITE_BLOCK after each read (the rest after the end of the input)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/streams.h"

namespace {

[[noreturn]] void Stop(const char* what, int error) {
  std::fprintf(stderr, "dumpex_floor: %s: error %d\n", what, error);
  std::exit(1);
}

}  // namespace

int main(int count, char** arguments) {
  if (count != 4 && count != 6) {
    std::fprintf(stderr, "usage: dumpex_floor OUTPUT BYTES WRITE_BLOCK [INPUT READ_BLOCK]\n");
    return 2;
  }
  std::uint64_t left = std::strtoull(arguments[2], nullptr, 10);
  const std::size_t writeBlock = std::strtoull(arguments[3], nullptr, 10);
  const std::size_t readBlock = count == 6 ? std::strtoull(arguments[5], nullptr, 10) : 0;
  // Page-aligned buffers, as DUMPEX's are: a buffer a few bytes off a page boundary makes the
  // kernel's copies between it and the page cache several times slower on some CPUs.
  constexpr std::size_t kPage = 4096;
  auto* const text =
      static_cast<unsigned char*>(std::aligned_alloc(kPage, (writeBlock / kPage + 1) * kPage));
  auto* const input =
      static_cast<unsigned char*>(std::aligned_alloc(kPage, (readBlock / kPage + 1) * kPage));
  std::memset(text, 'A', writeBlock);

  platform::Stream output = platform::kNoStream;
  if (int error = platform::CreateOutputStream(arguments[1], output)) Stop("create", error);
  auto writeSome = [&] {
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(left, writeBlock));
    if (int error = platform::WriteStream(output, text, length)) Stop("write", error);
    left -= length;
  };
  if (count == 6) {
    platform::Stream in = platform::kNoStream;
    if (int error = platform::OpenStreamForReading(arguments[4], in)) Stop("open", error);
    while (true) {
      std::size_t got = 0;
      if (int error = platform::ReadStream(in, input, readBlock, got)) Stop("read", error);
      if (got == 0) break;
      if (left > 0) writeSome();
    }
    platform::CloseStream(in);
  }
  while (left > 0) writeSome();
  if (int error = platform::CommitOutputStream()) Stop("commit", error);
  std::free(text);
  std::free(input);
  return 0;
}
