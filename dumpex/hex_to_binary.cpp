// DUMPEX hex dump to binary: the hex reader applies the text-line rules and the pair rules
// character by character, with fast paths for whole well-formed lines (16 pairs at a time by the
// kernels) and for runs of pairs; the whole conversion streams the text through it in blocks.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

#include "dumpex/convert.h"
#include "dumpex/internal.h"
#include "platform/pc/pc.h"

namespace dumpex {
namespace {

enum class ReaderState {
  kPairStart,    // a pair must begin here (line start, or just after a pair's blank)
  kSecondDigit,  // the pair's first digit has been read
  kAfterPair,    // a pair is complete: a blank, the next pair or the line end may follow
  kAfterReturn,  // a CR ended the line: an LF right here belongs to the line end
  kEnded,        // Ctrl-Z, the end of the file or a fault: nothing more is read
};

// Blocks start on a page boundary: a few bytes off one, the kernel's copies between them and
// the page cache run several times slower on some CPUs.
constexpr std::size_t kPage = 4096;
constexpr unsigned kNotADigit = 0xFF;

// The value of each character as a hex digit, kNotADigit for the rest.
constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  for (int c = 0; c < 256; ++c) {
    const int value = platform::HexDigitValue(static_cast<char>(c));
    values[c] = value < 0 ? kNotADigit : static_cast<std::uint8_t>(value);
  }
  return values;
}();

// The byte each pair of characters spells, or kRefused when either is not a hex digit, at the
// 16-bit index that reading the two characters from memory as one number gives.
constexpr unsigned kRefused = 0x100;
constexpr std::array<std::uint16_t, 65536> kPairValues = [] {
  std::array<std::uint16_t, 65536> values{};
  for (int high = 0; high < 256; ++high) {
    for (int low = 0; low < 256; ++low) {
      const unsigned index =
          std::endian::native == std::endian::little ? high | low << 8 : high << 8 | low;
      values[index] = kDigitValues[high] == kNotADigit || kDigitValues[low] == kNotADigit
                          ? kRefused
                          : static_cast<std::uint16_t>(kDigitValues[high] << 4 | kDigitValues[low]);
    }
  }
  return values;
}();

// Byte b rotated right by k bits, k in 0..7.
constexpr std::uint8_t RotateBitsRight(std::uint8_t b, int k) {
  return std::rotr(b, k);
}

// Eight pairs, each with the slot after it for its blank, take 24 characters, read as three
// words. kSlotMask keeps the eight slots of the words; kSlotBlanks holds the blanks they must
// be, kSlotBlanksThenLast the same with another character in the last slot (at 23).
constexpr std::array<std::uint64_t, 3> SlotWords(unsigned char slot, unsigned char lastSlot) {
  std::array<std::uint64_t, 3> words{};
  for (int w = 0; w < 3; ++w) {
    for (int b = 0; b < 8; ++b) {
      const int at = 8 * w + b;
      const std::uint64_t c = at % 3 != 2 ? 0 : at == 23 ? lastSlot : slot;
      const int shift = std::endian::native == std::endian::little ? 8 * b : 8 * (7 - b);
      words[w] |= c << shift;
    }
  }
  return words;
}
constexpr auto kSlotMask = SlotWords(0xFF, 0xFF);
constexpr auto kSlotBlanks = SlotWords(' ', ' ');
constexpr auto kSlotBlanksThenReturn = SlotWords(' ', '\r');

constexpr struct {
  HexFaultKind Kind;
  std::string_view Text;
} kFaultTexts[] = {
    {HexFaultKind::kNone, "no fault"},
    {HexFaultKind::kInvalidPair, "invalid pair"},
    {HexFaultKind::kSingleDigit, "single digit at the end of the line"},
    {HexFaultKind::kLineTooLong, "line longer than 255 characters"},
};

ReaderState State = ReaderState::kPairStart;   // where the reader stands in the text
bool RotateBack = false;                       // undo "/R" on every byte
unsigned HighDigit = 0;                        // first digit of the pair being read
int PairColumn = 0;                            // column where that pair began
int Column = 0;                                // characters read of the current line
std::uint64_t Line = 1;                        // the current line, from 1
int RotationCount = 0;                         // k for the next byte; runs on across lines
std::size_t LastLineLength = 0;                // length of the last line taken whole
std::vector<std::uint16_t> RotatedPairValues;  // kPairValues rotated back by k at k * 65536 + index
HexFault Fault{HexFaultKind::kNone, 0, 0};     // why the reader stopped early
// The block of text of a whole conversion, and the bytes it gives, written by turns: one is
// filled while the streams may still write the other.
alignas(kPage) unsigned char TextBlock[kTextPerRead];
alignas(kPage) unsigned char ByteBlocks[2][kTextPerRead / 2 + 16];

void Refuse(HexFaultKind kind, int column) {
  Fault = {kind, Line, column};
  State = ReaderState::kEnded;
}

// The line or the text ends here: a pair cut after its first digit is refused.
void EndLine() {
  if (State == ReaderState::kSecondDigit) Refuse(HexFaultKind::kSingleDigit, PairColumn);
}

template <bool Rotate>
unsigned char TakeByte(unsigned value) {
  auto byte = static_cast<std::uint8_t>(value);
  if (Rotate) {
    byte = RotateRight(byte, RotationCount);
    RotationCount = (RotationCount + 1) & 7;
  }
  return byte;
}

// One character through the full text-line and pair rules.
template <bool Rotate>
void StepReader(unsigned char c, unsigned char*& out) {
  if (State == ReaderState::kAfterReturn) {
    State = ReaderState::kPairStart;
    if (c == kLineFeed) return;
  }
  if (c == kCarriageReturn) {
    EndLine();
    if (State == ReaderState::kEnded) return;
    State = ReaderState::kAfterReturn;
    ++Line;
    Column = 0;
    return;
  }
  if (c == kEndOfText) {
    EndLine();
    State = ReaderState::kEnded;
    return;
  }
  if (++Column > kLineLimit) return Refuse(HexFaultKind::kLineTooLong, Column);
  const unsigned digit = kDigitValues[c];
  if (State == ReaderState::kSecondDigit) {
    if (digit == kNotADigit) return Refuse(HexFaultKind::kInvalidPair, PairColumn);
    *out++ = TakeByte<Rotate>(HighDigit << 4 | digit);
    State = ReaderState::kAfterPair;
    return;
  }
  if (State == ReaderState::kAfterPair && c == ' ') {
    State = ReaderState::kPairStart;
    return;
  }
  if (digit == kNotADigit) return Refuse(HexFaultKind::kInvalidPair, Column);
  HighDigit = digit;
  PairColumn = Column;
  State = ReaderState::kSecondDigit;
}

// The byte of the pair at text, looked up in the table for its rotation count.
template <bool Rotate>
unsigned PairValue(const unsigned char* pair, int k) {
  std::uint16_t index;
  std::memcpy(&index, pair, 2);
  return Rotate ? RotatedPairValues[static_cast<std::size_t>(k & 7) << 16 | index]
                : kPairValues[index];
}

// One line of pairs, each but the last followed by its blank (blanks is pairs - 1, or pairs
// with a last blank), eight pairs at a time where it can: their 24 characters read as three
// words, the blanks checked by mask, every pair looked up, everything judged at the end.
template <bool Rotate>
bool DecodeLine(const unsigned char* text, std::size_t pairs, std::size_t blanks, int k,
                unsigned char* out) {
  unsigned bad = 0;
  std::uint64_t wrongSlots = 0;
  std::size_t i = 0;
  for (; i + 8 <= pairs; i += 8) {
    const unsigned char* group = text + 3 * i;
    // Every slot holds a blank, except the last when it is the line's CR.
    const auto& expected = i + 8 > blanks ? kSlotBlanksThenReturn : kSlotBlanks;
    std::uint64_t w0, w1, w2;
    std::memcpy(&w0, group, 8);
    std::memcpy(&w1, group + 8, 8);
    std::memcpy(&w2, group + 16, 8);
    wrongSlots |= ((w0 & kSlotMask[0]) ^ expected[0]) | ((w1 & kSlotMask[1]) ^ expected[1]) |
                  ((w2 & kSlotMask[2]) ^ expected[2]);
    for (int j = 0; j < 8; ++j) {
      const unsigned value = PairValue<Rotate>(group + 3 * j, k + j);
      bad |= value;
      out[i + static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(value);
    }
  }
  for (; i < pairs; ++i) {
    const unsigned value = PairValue<Rotate>(text + 3 * i, k + static_cast<int>(i));
    bad |= value;
    if (i < blanks) bad |= (text[3 * i + 2] ^ ' ') << 8;
    out[i] = static_cast<std::uint8_t>(value);
  }
  return bad <= 0xFF && wrongSlots == 0;
}

template <bool Rotate>
std::size_t DecodeLines(const unsigned char* text, std::size_t available, std::size_t length, int k,
                        unsigned char* out, std::size_t& lines) {
  const std::size_t pairs = (length + 1) / 3;
  const std::size_t blanks = length / 3;
  const unsigned char* const start = text;
  const unsigned char* const end = text + available;
  lines = 0;
  while (static_cast<std::size_t>(end - text) > length + 1 && text[length] == kCarriageReturn &&
         DecodeLine<Rotate>(text, pairs, blanks, k, out)) {
    out += pairs;
    k = static_cast<int>((k + pairs) & 7);
    ++lines;
    text += length + 1;
    if (*text == kLineFeed) ++text;
  }
  return static_cast<std::size_t>(text - start);
}

// Whole lines of pairs with one blank after each (a last blank optional), ended by CR, taken
// in runs of lines of one length by the kernels; a line that fails is left untouched for the
// character-by-character rules. Needs the byte after the CR in the block.
template <bool Rotate>
const unsigned char* ReadWholeLines(const unsigned char* text, const unsigned char* end,
                                    unsigned char*& out) {
  const DumpKernels& kernels = ActiveKernels();
  while (true) {
    // Lines of a dump mostly have the length of the line before; look for the CR elsewhere only
    // when it is not there.
    const std::size_t available = static_cast<std::size_t>(end - text);
    std::size_t length = LastLineLength;
    if (length >= available || text[length] != kCarriageReturn) {
      const void* found =
          std::memchr(text, kCarriageReturn, std::min<std::size_t>(available, kLineLimit + 1));
      if (found == nullptr) break;
      length = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - text);
    }
    if (length + 1 >= available || length % 3 == 1) break;
    std::size_t lines = 0;
    const std::size_t taken =
        kernels.DecodeLines(text, available, length, RotationCount, Rotate, out, lines);
    if (lines == 0) break;
    const std::size_t bytes = lines * ((length + 1) / 3);
    out += bytes;
    if (Rotate) RotationCount = static_cast<int>((RotationCount + bytes) & 7);
    Line += lines;
    LastLineLength = length;
    text += taken;
  }
  return text;
}

// Runs of well-formed pairs, each followed by a blank or nothing, while the line has room for
// three more characters; stops before anything else (a line end too) for StepReader.
template <bool Rotate>
const unsigned char* ReadPairRun(const unsigned char* text, const unsigned char* end,
                                 unsigned char*& out) {
  while (end - text >= 3 && Column <= kLineLimit - 3) {
    const unsigned high = kDigitValues[text[0]];
    const unsigned low = kDigitValues[text[1]];
    if ((high | low) == kNotADigit) break;
    *out++ = TakeByte<Rotate>(high << 4 | low);
    const bool blank = text[2] == ' ';
    text += blank ? 3 : 2;
    Column += blank ? 3 : 2;
    State = blank ? ReaderState::kPairStart : ReaderState::kAfterPair;
  }
  return text;
}

template <bool Rotate>
std::size_t ReadHexText(const unsigned char* text, std::size_t length, unsigned char* out) {
  const unsigned char* const end = text + length;
  unsigned char* const first = out;
  while (text < end && State != ReaderState::kEnded) {
    if (State == ReaderState::kPairStart && Column == 0)
      text = ReadWholeLines<Rotate>(text, end, out);
    if (State == ReaderState::kPairStart || State == ReaderState::kAfterPair) {
      text = ReadPairRun<Rotate>(text, end, out);
    }
    if (text == end) break;
    StepReader<Rotate>(*text++, out);
  }
  return static_cast<std::size_t>(out - first);
}

// The rotated table (1 MiB) is made once, the first time it is needed.
void BuildRotatedPairValues() {
  RotatedPairValues.resize(8 * kPairValues.size());
  for (std::size_t k = 0; k < 8; ++k) {
    for (std::size_t index = 0; index < kPairValues.size(); ++index) {
      const unsigned value = kPairValues[index];
      RotatedPairValues[k << 16 | index] =
          value == kRefused
              ? kRefused
              : RotateBitsRight(static_cast<std::uint8_t>(value), static_cast<int>(k));
    }
  }
}

}  // namespace

std::size_t DecodeLinesPortable(const unsigned char* text, std::size_t available,
                                std::size_t length, int k, bool rotate, unsigned char* out,
                                std::size_t& lines) {
  if (rotate && RotatedPairValues.empty()) BuildRotatedPairValues();
  return rotate ? DecodeLines<true>(text, available, length, k, out, lines)
                : DecodeLines<false>(text, available, length, k, out, lines);
}

std::uint8_t RotateRight(std::uint8_t b, int k) {
  return RotateBitsRight(b, k);
}

void StartHexReader(bool rotate) {
  if (rotate && RotatedPairValues.empty()) BuildRotatedPairValues();
  State = ReaderState::kPairStart;
  RotateBack = rotate;
  HighDigit = 0;
  PairColumn = 0;
  Column = 0;
  Line = 1;
  RotationCount = 0;
  LastLineLength = 0;
  Fault = {HexFaultKind::kNone, 0, 0};
}

std::size_t ReadHexBlock(const unsigned char* text, std::size_t length, unsigned char* out) {
  return RotateBack ? ReadHexText<true>(text, length, out) : ReadHexText<false>(text, length, out);
}

void FinishHexReader() {
  EndLine();
  State = ReaderState::kEnded;
}

bool HexReaderEnded() {
  return State == ReaderState::kEnded;
}

HexFault LastHexFault() {
  return Fault;
}

std::string_view HexFaultText(HexFaultKind kind) {
  for (const auto& entry : kFaultTexts) {
    if (entry.Kind == kind) return entry.Text;
  }
  return "fault";
}

ConversionResult ConvertTextToBytes(const ByteStreams& streams, bool rotate) {
  StartHexReader(rotate);
  int byteTurn = 0;  // the byte block of the next write
  while (!HexReaderEnded()) {
    std::size_t got = 0;
    if (const int error = streams.Read(TextBlock, kTextPerRead, got)) {
      return {ConversionEnd::kReadFailed, error};
    }
    const std::size_t produced = ReadHexBlock(TextBlock, got, ByteBlocks[byteTurn]);
    if (got == 0) FinishHexReader();
    if (produced == 0) continue;
    if (const int error = streams.Write(ByteBlocks[byteTurn], produced)) {
      return {ConversionEnd::kWriteFailed, error};
    }
    byteTurn ^= 1;
  }
  if (const int error = streams.Flush != nullptr ? streams.Flush() : 0) {
    return {ConversionEnd::kWriteFailed, error};
  }
  if (Fault.Kind != HexFaultKind::kNone) return {ConversionEnd::kInvalidText, 0};
  return {};
}

}  // namespace dumpex
