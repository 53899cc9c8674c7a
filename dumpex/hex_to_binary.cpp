// DUMPEX hex dump to binary: streams the text in large blocks through the hex reader, which
// applies the text-line rules and the pair rules character by character, with a fast path for
// runs of well-formed pairs.
#include <algorithm>
#include <array>
#include <cstring>

#include "dumpex/dumpex.h"

namespace {

enum class ReaderState {
  kPairStart,    // a pair must begin here (line start, or just after a pair's blank)
  kSecondDigit,  // the pair's first digit has been read
  kAfterPair,    // a pair is complete: a blank, the next pair or the line end may follow
  kAfterReturn,  // a CR ended the line: an LF right here belongs to the line end
  kEnded,        // Ctrl-Z, the end of the file or a fault: nothing more is read
};

constexpr std::size_t kBlockSize = std::size_t{1} << 18;  // characters read at a time
constexpr int kLineLimit = 255;                           // characters a line may hold
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kEndOfText = 26;  // Ctrl-Z
constexpr unsigned kNotADigit = 0xFF;

// The value of each character as a hex digit, kNotADigit for the rest.
constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  for (auto& v : values) v = kNotADigit;
  for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) values[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) values[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  return values;
}();

// The two digits of a pair each give their bits of the byte already rotated right by k, at
// k * 256 + character, or kRefused for a character that is not a hex digit. Filled by
// StartHexReader; the byte of a pair is the two parts ORed, since rotation moves each bit alone.
constexpr unsigned kRefused = 0x100;
std::array<std::uint16_t, 8 * 256> HighParts{};
std::array<std::uint16_t, 8 * 256> LowParts{};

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
HexFault Fault{HexFaultKind::kNone, 0, 0};     // why the reader stopped early
unsigned char TextBlock[kBlockSize];           // the block of text being converted
unsigned char ByteBlock[kBlockSize / 2 + 16];  // the bytes it gave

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

// Whole lines of pairs with one blank after each (a last blank optional), ended by CR, taken
// as a counted loop; everything is checked together afterwards, and a line that fails is left
// untouched for the character-by-character rules. Needs the byte after the CR in the block.
template <bool Rotate>
const unsigned char* ReadWholeLines(const unsigned char* text, const unsigned char* end,
                                    unsigned char*& out) {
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
    const std::size_t pairs = (length + 1) / 3;
    unsigned bad = 0;
    const std::size_t blanks = length / 3;  // pairs - 1, or pairs with a last blank
    for (std::size_t i = 0; i < blanks; ++i) {
      const std::size_t row = Rotate ? ((RotationCount + i) & 7) << 8 : 0;
      const unsigned char* pair = text + 3 * i;
      const unsigned parts = HighParts[row | pair[0]] | LowParts[row | pair[1]];
      bad |= parts | (pair[2] ^ ' ') << 8;
      out[i] = static_cast<std::uint8_t>(parts);
    }
    if (blanks < pairs) {
      const std::size_t row = Rotate ? ((RotationCount + blanks) & 7) << 8 : 0;
      const unsigned parts =
          HighParts[row | text[3 * blanks]] | LowParts[row | text[3 * blanks + 1]];
      bad |= parts;
      out[blanks] = static_cast<std::uint8_t>(parts);
    }
    if (bad > 0xFF) break;
    out += pairs;
    if (Rotate) RotationCount = static_cast<int>((RotationCount + pairs) & 7);
    ++Line;
    LastLineLength = length;
    text += length + 1;
    if (*text == kLineFeed) ++text;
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

}  // namespace

std::uint8_t RotateRight(std::uint8_t b, int k) {
  return static_cast<std::uint8_t>((b >> k) | (b << ((8 - k) & 7)));
}

void StartHexReader(bool rotate) {
  for (int k = 0; k < 8; ++k) {
    for (int c = 0; c < 256; ++c) {
      const unsigned digit = kDigitValues[c];
      const auto high = static_cast<std::uint8_t>(digit << 4);
      const auto low = static_cast<std::uint8_t>(digit);
      HighParts[k << 8 | c] = digit == kNotADigit ? kRefused : RotateRight(high, k);
      LowParts[k << 8 | c] = digit == kNotADigit ? kRefused : RotateRight(low, k);
    }
  }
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

void HexToBinary() {
  OpenInput();
  StopOnIOFailure();
  RefuseSameFile();
  CreateOutput();
  FetchIOStatus();
  if (IOFailed()) {
    CloseInput();
    ShowUsage();
  }

  StartHexReader(Rotation);
  bool stop = false;
  while (!stop) {
    const std::size_t got = ReadInput(TextBlock, kBlockSize);
    FetchIOStatus();
    const bool readFailed = IOFailed();
    const std::size_t produced = ReadHexBlock(TextBlock, got, ByteBlock);
    if (got == 0 && !readFailed) FinishHexReader();
    if (produced > 0) {
      WriteOutput(ByteBlock, produced);
      FetchIOStatus();
    }
    stop = readFailed || IOFailed() || HexReaderEnded();
  }

  CloseInput();
  FetchIOStatus();
  CloseOutput();
  FetchIOStatus();
  if (Fault.Kind != HexFaultKind::kNone) {
    StopWithMessage("invalid hex dump in input \"" + InputName + "\" at line " +
                    std::to_string(Fault.Line) + ", column " + std::to_string(Fault.Column) + ": " +
                    std::string(HexFaultText(Fault.Kind)));
  }
  EndConversion();
}
