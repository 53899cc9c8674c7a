// The floor of DUMPEX's benchmark: the I/O a conversion has to do and no work, through the same
// platform calls DUMPEX makes (the same temporary output, flushed and put in place at the end).
//   dumpex_floor [--behind] OUTPUT BYTES WRITE_BLOCK
//       writes BYTES bytes, WRITE_BLOCK at a time
//   dumpex_floor [--behind] OUTPUT BYTES WRITE_BLOCK INPUT READ_BLOCK
//       reads INPUT to its end, READ_BLOCK at a time, and writes BYTES bytes, one write of at
//       most WRITE_BLOCK after each read (the rest after the end of the input)
// --behind writes behind the reading from two buffers by turns, as DUMPEX writes the bytes of a
// dump it reads back; without it each write is done at once, as DUMPEX writes a dump.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/system.h"

namespace {

[[noreturn]] void Stop(const char* what, int error) {
  std::fprintf(stderr, "dumpex_floor: %s: error %d\n", what, error);
  std::exit(1);
}

}  // namespace

int main(int count, char** arguments) {
  const bool behind = count > 1 && std::string_view(arguments[1]) == "--behind";
  if (behind) {
    --count;
    ++arguments;
  }
  if (count != 4 && count != 6) {
    std::fprintf(stderr,
                 "usage: dumpex_floor [--behind] OUTPUT BYTES WRITE_BLOCK [INPUT READ_BLOCK]\n");
    return 2;
  }
  std::uint64_t left = std::strtoull(arguments[2], nullptr, 10);
  const std::size_t writeBlock = std::strtoull(arguments[3], nullptr, 10);
  const std::size_t readBlock = count == 6 ? std::strtoull(arguments[5], nullptr, 10) : 0;
  // Page-aligned buffers, as DUMPEX's are: a buffer a few bytes off a page boundary makes the
  // kernel's copies between it and the page cache several times slower on some CPUs.
  constexpr std::size_t kPage = 4096;
  auto allocate = [](std::size_t size) {
    return static_cast<unsigned char*>(std::aligned_alloc(kPage, (size / kPage + 1) * kPage));
  };
  unsigned char* const text[2] = {allocate(writeBlock), allocate(writeBlock)};
  unsigned char* const input = allocate(readBlock);
  std::memset(text[0], 'A', writeBlock);
  std::memset(text[1], 'A', writeBlock);
  int textTurn = 0;

  platform::Stream output = platform::kNoStream;
  if (int error = platform::CreateOutputStream(arguments[1], ".floor-", output))
    Stop("create", error);
  auto writeSome = [&] {
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(left, writeBlock));
    const int error = behind ? platform::WriteStreamBehind(output, text[textTurn], length)
                             : platform::WriteStream(output, text[textTurn], length);
    if (error != 0) Stop("write", error);
    textTurn ^= behind ? 1 : 0;  // at once, one block serves, as in DUMPEX
    left -= length;
  };
  if (count == 6) {
    platform::Stream in = platform::kNoStream;
    if (int error = platform::OpenForReading(arguments[4], in)) Stop("open", error);
    while (true) {
      std::size_t got = 0;
      if (int error = platform::ReadStream(in, input, readBlock, got)) Stop("read", error);
      if (got == 0) break;
      if (left > 0) writeSome();
    }
    platform::CloseStream(in);
  }
  while (left > 0) writeSome();
  bool damaged = false;
  if (int error = platform::CommitOutputStream(damaged)) Stop("commit", error);
  for (unsigned char* block : {text[0], text[1], input}) std::free(block);
  return 0;
}
