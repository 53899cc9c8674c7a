// DUMPEX binary to hex dump: streams the input in large blocks and builds the dump text from
// tables of ready-made item texts, one line of at most 255 characters ended by CR LF at a time.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "dumpex/dumpex.h"

namespace {

enum class DumpForm { kPlain, kDollar, kEscaped };

constexpr std::size_t kBlockSize = std::size_t{1} << 17;   // bytes read at a time
constexpr std::size_t kOutputSize = std::size_t{1} << 18;  // text gathered before a write
constexpr std::size_t kOutputSlack = 1024;                 // room for one more line past it
constexpr std::size_t kLineLimit = 255;                    // characters a line may hold
constexpr int kDollarItemsPerLine = 64;                    // 4 * 64 - 1 = 255 characters
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr char kLineBreakItem[8] = "<\\BR>";  // a CR LF pair in the escaped form, 5 characters
constexpr char kLoneReturn[8] = "<\\x0D>";    // a CR that no LF follows, 6 characters

std::array<std::uint32_t, 8 * 256> FixedItems{};  // "HH " or "$HH/" of RotateLeft(b, k) at k*256+b
std::array<std::uint64_t, 8 * 256> EscapedItems{};  // "<\xHH>" of RotateLeft(b, k), 2 spare bytes
DumpForm Form = DumpForm::kPlain;                   // the form this dump is written in
int ItemsPerLine = 16;                              // n, or fewer where 255 characters bind
unsigned char InputBlock[kBlockSize];               // the block of input being converted
unsigned char OutputText[kOutputSize + kOutputSlack];  // complete lines, then the pending line
std::size_t OutputLength = 0;                          // characters held in OutputText
std::size_t LineStart = 0;   // where the pending line begins in OutputText
int ItemsOnLine = 0;         // items on the pending line
std::size_t LineLength = 0;  // characters of the pending line (escaped form)
int RotationCount = 0;       // k for the next rotated byte
bool ReturnHeld = false;     // escaped form: a CR waits for its look-ahead

// Builds the item tables from HexDigits and RotateLeft.
void BuildItemTables() {
  for (int k = 0; k < 8; ++k) {
    for (int b = 0; b < 256; ++b) {
      const auto digits = HexDigits(RotateLeft(static_cast<std::uint8_t>(b), k));
      const char plain[4] = {digits[0], digits[1], ' ', 0};
      const char dollar[4] = {'$', digits[0], digits[1], '/'};
      std::memcpy(&FixedItems[k * 256 + b], Form == DumpForm::kDollar ? dollar : plain, 4);
    }
  }
  for (int k = 0; k < 8; ++k) {
    for (int b = 0; b < 256; ++b) {
      const auto digits = HexDigits(RotateLeft(static_cast<std::uint8_t>(b), k));
      const char escaped[8] = {'<', '\\', 'x', digits[0], digits[1], '>', 0, 0};
      std::memcpy(&EscapedItems[k * 256 + b], escaped, 8);
    }
  }
}

// Writes the complete lines and keeps the pending line at the start of OutputText. After a
// failed write nothing more is written.
void WriteLines() {
  if (IOSucceeded() && LineStart > 0) {
    WriteOutput(OutputText, LineStart);
    FetchIOStatus();
  }
  std::memmove(OutputText, OutputText + LineStart, OutputLength - LineStart);
  OutputLength -= LineStart;
  LineStart = 0;
}

// Ends the pending line with CR LF; the plain and dollar items carry a trailing separator
// that the CR replaces.
void EndLine() {
  if (Form != DumpForm::kEscaped) --OutputLength;
  OutputText[OutputLength++] = '\r';
  OutputText[OutputLength++] = '\n';
  ItemsOnLine = 0;
  LineLength = 0;
  LineStart = OutputLength;
  if (OutputLength >= kOutputSize) WriteLines();
}

// Plain and dollar forms: every item has the same width, so whole runs go straight in.
template <std::size_t Width, bool Rotate>
void EncodeFixed(const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    const std::size_t take = std::min(count, static_cast<std::size_t>(ItemsPerLine - ItemsOnLine));
    unsigned char* out = OutputText + OutputLength;
    auto put = [&](std::size_t i) {
      const std::size_t row = Rotate ? static_cast<std::size_t>((RotationCount + i) & 7) << 8 : 0;
      std::memcpy(out + i * Width, &FixedItems[row | bytes[i]], 4);
    };
    std::size_t i = 0;
    for (; i + 4 <= take; i += 4) {  // four at a time, which compilers schedule better
      put(i);
      put(i + 1);
      put(i + 2);
      put(i + 3);
    }
    for (; i < take; ++i) put(i);
    if (Rotate) RotationCount = static_cast<int>((RotationCount + take) & 7);
    OutputLength += take * Width;
    ItemsOnLine += static_cast<int>(take);
    bytes += take;
    count -= take;
    if (ItemsOnLine == ItemsPerLine) EndLine();
  }
}

// Escaped form: puts text on the pending line, ending the line first when it holds n items
// (counts is true) or when the text would take it past 255 characters.
void PlaceEscaped(const void* text, std::size_t length, bool counts) {
  if ((counts && ItemsOnLine == ItemsPerLine) || LineLength + length > kLineLimit) EndLine();
  std::memcpy(OutputText + OutputLength, text, 8);
  OutputLength += length;
  LineLength += length;
  if (counts) ++ItemsOnLine;
}

// Escaped form: a CR LF pair is one item, a CR and the byte after it are written as read, and
// only the CR moves the rotation count.
template <bool Rotate>
void EncodeEscaped(const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char raw = bytes[i];
    if (ReturnHeld) {
      ReturnHeld = false;
      if (raw == kLineFeed) {
        PlaceEscaped(kLineBreakItem, 5, true);
        continue;
      }
      PlaceEscaped(kLoneReturn, 6, false);
      PlaceEscaped(&EscapedItems[raw], 6, true);
      continue;
    }
    if (raw == kCarriageReturn) {
      ReturnHeld = true;
      if (Rotate) RotationCount = (RotationCount + 1) & 7;
      continue;
    }
    // A run of bytes other than CR, as many as the pending line has room for.
    if (ItemsOnLine == ItemsPerLine || LineLength + 6 > kLineLimit) EndLine();
    const std::size_t room = std::min(static_cast<std::size_t>(ItemsPerLine - ItemsOnLine),
                                      (kLineLimit - LineLength) / 6);
    const std::size_t last = std::min(count, i + room);
    unsigned char* out = OutputText + OutputLength;
    std::size_t run = 0;
    for (; i + run < last && bytes[i + run] != kCarriageReturn; ++run, out += 6) {
      const std::size_t row = Rotate ? static_cast<std::size_t>((RotationCount + run) & 7) << 8 : 0;
      std::memcpy(out, &EscapedItems[row | bytes[i + run]], 8);
    }
    if (Rotate) RotationCount = static_cast<int>((RotationCount + run) & 7);
    OutputLength += 6 * run;
    LineLength += 6 * run;
    ItemsOnLine += static_cast<int>(run);
    i += run - 1;
  }
}

void Encode(const unsigned char* bytes, std::size_t count) {
  switch (Form) {
    case DumpForm::kPlain:
      return Rotation ? EncodeFixed<3, true>(bytes, count) : EncodeFixed<3, false>(bytes, count);
    case DumpForm::kDollar:
      return Rotation ? EncodeFixed<4, true>(bytes, count) : EncodeFixed<4, false>(bytes, count);
    case DumpForm::kEscaped:
      return Rotation ? EncodeEscaped<true>(bytes, count) : EncodeEscaped<false>(bytes, count);
  }
}

// Places the item of a CR left at the very end, writes the pending line and the rest.
void FinishDump() {
  if (ReturnHeld) {
    ReturnHeld = false;
    PlaceEscaped(kLoneReturn, 6, true);
  }
  if (ItemsOnLine > 0) EndLine();
  WriteLines();
}

}  // namespace

std::array<char, 2> HexDigits(std::uint8_t b) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[b >> 4], kDigits[b & 15]};
}

std::uint8_t RotateLeft(std::uint8_t b, int k) {
  return static_cast<std::uint8_t>((b << k) | (b >> ((8 - k) & 7)));
}

void BinaryToHex() {
  OpenInput();
  StopOnIOFailure();
  RefuseSameFile();
  CreateOutput();
  FetchIOStatus();
  if (IOFailed()) {
    CloseInput();
    StopWithIOFailure();
  }

  Form = OutputName.find(".HTM") != std::string::npos ? DumpForm::kEscaped
         : DollarSeparators                           ? DumpForm::kDollar
                                                      : DumpForm::kPlain;
  ItemsPerLine =
      Form == DumpForm::kDollar ? std::min(BytesPerLine, kDollarItemsPerLine) : BytesPerLine;
  BuildItemTables();
  OutputLength = LineStart = LineLength = 0;
  ItemsOnLine = RotationCount = 0;
  ReturnHeld = false;

  // The length is taken once: the conversion stops there even if the file grows meanwhile.
  const std::int64_t length = InputLength();
  std::uint64_t remaining =
      length < 0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(length);
  bool stop = remaining == 0;
  while (IOSucceeded() && !stop) {
    const std::size_t got = ReadInput(
        InputBlock, static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, remaining)));
    FetchIOStatus();
    Encode(InputBlock, got);
    remaining -= got;
    stop = got == 0 || remaining == 0;
  }
  FinishDump();

  CloseInput();
  FetchIOStatus();
  CloseOutput();
  FetchIOStatus();
  EndConversion();
}
