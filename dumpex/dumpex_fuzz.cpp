// libFuzzer target for the parsers of outside input in DUMPEX: the first line and the choice of
// direction, the hex reader fed in blocks of varying size, and the whole conversion loop over a
// source whose reads come back short, each checked against a plain line-by-line reading of the
// same rules.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dumpex/dumpex.h"

namespace {

using namespace dumpex;

bool IsHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

unsigned DigitValue(unsigned char c) {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// Reads the text line by line, the way the rules are written, and converts each line.
struct Reference {
  std::string Bytes;
  HexFaultKind Kind = HexFaultKind::kNone;
  std::uint64_t Line = 0;
  int Column = 0;
};
Reference ReadReference(const unsigned char* text, std::size_t size, bool rotate) {
  Reference result;
  std::size_t at = 0;
  int count = 0;
  for (std::uint64_t line = 1;; ++line) {
    if (at >= size || text[at] == 26) break;
    std::string chars;
    while (at < size && text[at] != 13 && text[at] != 26)
      chars.push_back(static_cast<char>(text[at++]));
    const bool last = at >= size || text[at] == 26;
    auto fault = [&](HexFaultKind kind, int column) {
      result.Kind = kind;
      result.Line = line;
      result.Column = column;
    };
    std::size_t i = 0;
    while (i < chars.size() && result.Kind == HexFaultKind::kNone) {
      const auto a = static_cast<unsigned char>(chars[i]);
      if (i >= 255) {
        fault(HexFaultKind::kLineTooLong, 256);
      } else if (!IsHexDigit(a)) {
        fault(HexFaultKind::kInvalidPair, static_cast<int>(i + 1));
      } else if (i + 1 >= chars.size()) {
        fault(HexFaultKind::kSingleDigit, static_cast<int>(i + 1));
      } else if (i + 1 >= 255) {
        fault(HexFaultKind::kLineTooLong, 256);
      } else if (!IsHexDigit(static_cast<unsigned char>(chars[i + 1]))) {
        fault(HexFaultKind::kInvalidPair, static_cast<int>(i + 1));
      } else {
        auto value = static_cast<std::uint8_t>(
            DigitValue(a) << 4 | DigitValue(static_cast<unsigned char>(chars[i + 1])));
        if (rotate) {
          value = std::rotr(value, count);
          count = (count + 1) & 7;
        }
        result.Bytes.push_back(static_cast<char>(value));
        i += 2;
        // A blank in column 256 is past the 255 characters a line may hold.
        if (i < chars.size() && i < 255 && chars[i] == ' ') ++i;
      }
    }
    if (result.Kind != HexFaultKind::kNone || last) break;
    ++at;                                   // the CR
    if (at < size && text[at] == 10) ++at;  // and an LF right after it
  }
  return result;
}

// A source that hands out the text in reads of a varying size, and a sink that keeps the bytes.
const unsigned char* SourceText = nullptr;  // the text still to be read
std::size_t SourceLeft = 0;                 // its length
std::size_t SourceStep = 1;                 // the length of the next read, before the capacity
std::string SinkBytes;                      // everything written

int ReadSource(unsigned char* buffer, std::size_t capacity, std::size_t& got) {
  std::size_t take = SourceStep < capacity ? SourceStep : capacity;
  if (take > SourceLeft) take = SourceLeft;
  std::memcpy(buffer, SourceText, take);
  SourceText += take;
  SourceLeft -= take;
  SourceStep = SourceStep * 7 % 1000 + 1;
  got = take;
  return 0;
}

int WriteSink(const unsigned char* data, std::size_t length) {
  SinkBytes.append(reinterpret_cast<const char*>(data), length);
  return 0;
}

}  // namespace

using namespace dumpex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool rotate = (data[0] & 1) != 0;
  const std::size_t chunk = data[0] >> 1;  // 0: the whole text in one block
  const unsigned char* text = data + 1;
  const std::size_t length = size - 1;
  ResetDumpexState();

  // The first line and the direction it gives.
  TakeFirstLine(text, length);
  std::size_t end = 0;
  while (end < length && text[end] != 13 && text[end] != 26) ++end;
  Check(FirstLine == std::string(reinterpret_cast<const char*>(text), end < 255 ? end : 255));
  bool dumpCharacters = end <= 240;
  for (std::size_t i = 0; i < end && i < 255; ++i) {
    dumpCharacters = dumpCharacters && (text[i] == ' ' || IsHexDigit(text[i]));
  }
  InputName = (data[0] & 2) != 0 ? "IN.BIN" : "in.txt";
  DecideDirection();
  const bool toHex = InputName == "IN.BIN" || !dumpCharacters;
  Check(Direction == (toHex ? DumpDirection::kBinaryToHex : DumpDirection::kHexToBinary));

  // The hex reader, block by block, against the line-by-line reading.
  StartHexReader(rotate);
  std::string bytes;
  const std::size_t step = chunk == 0 ? (length == 0 ? 1 : length) : chunk;
  for (std::size_t at = 0; at < length && !HexReaderEnded(); at += step) {
    const std::size_t block = step < length - at ? step : length - at;
    std::vector<unsigned char> out(block / 2 + 1);  // the most a block may give
    bytes.append(reinterpret_cast<const char*>(out.data()),
                 ReadHexBlock(text + at, block, out.data()));
  }
  if (!HexReaderEnded()) FinishHexReader();
  const Reference expected = ReadReference(text, length, rotate);
  const HexFault fault = LastHexFault();
  Check(bytes == expected.Bytes);
  Check(fault.Kind == expected.Kind);
  if (fault.Kind != HexFaultKind::kNone)
    Check(fault.Line == expected.Line && fault.Column == expected.Column);

  // The whole conversion, reads of a varying size coming back short.
  SourceText = text;
  SourceLeft = length;
  SourceStep = chunk + 1;
  SinkBytes.clear();
  const ConversionEnd ending = ConvertTextToBytes({ReadSource, WriteSink}, rotate).End;
  Check(SinkBytes == expected.Bytes);
  Check(ending == (expected.Kind == HexFaultKind::kNone ? ConversionEnd::kFinished
                                                        : ConversionEnd::kInvalidText));
  const HexFault loopFault = LastHexFault();
  Check(loopFault.Kind == expected.Kind);
  if (loopFault.Kind != HexFaultKind::kNone)
    Check(loopFault.Line == expected.Line && loopFault.Column == expected.Column);
  return 0;
}
