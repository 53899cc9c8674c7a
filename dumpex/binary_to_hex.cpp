// DUMPEX binary to hex dump: runs of whole lines go straight into the caller's text, made by the
// kernels; a line cut by the end of a block, and every line of the escaped form that holds a CR,
// is assembled item by item as the pending line and written once complete.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "dumpex/convert.h"
#include "dumpex/internal.h"
#include "platform/pc/pc.h"

namespace dumpex {
namespace {

// Blocks start on a page boundary: a few bytes off one, the kernel's copies between them and
// the page cache run several times slower on some CPUs.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kPendingRoom = 512;     // a line and the spare bytes of its last item
constexpr int kDollarItemsPerLine = 64;       // 4 * 64 - 1 = 255 characters
constexpr int kEscapedItemsPerLine = 42;      // 6 * 42 = 252 characters
constexpr char kLineBreakItem[8] = "<\\BR>";  // a CR LF pair in the escaped form, 5 characters
constexpr char kLoneReturn[8] = "<\\x0D>";    // a CR that no LF follows, 6 characters

std::array<std::uint32_t, 8 * 256> PlainItems{};    // "HH " of RotateLeft(b, k) at k*256+b
std::array<std::uint32_t, 8 * 256> DollarItems{};   // "$HH/" of RotateLeft(b, k)
std::array<std::uint64_t, 8 * 256> EscapedItems{};  // "<\xHH>" of RotateLeft(b, k), 2 spare bytes
bool TablesBuilt = false;                           // the three tables are filled in
DumpLayout Layout;                                  // the layout of the dump being written
int ItemsPerLine = kDefaultBytesPerLine;            // n, or fewer where 255 characters bind
std::size_t ItemWidth = 3;            // characters of an item with its separator (fixed forms)
unsigned char Pending[kPendingRoom];  // the pending line, each item with its separator
std::size_t PendingLength = 0;        // characters held in Pending
int ItemsOnLine = 0;                  // items on the pending line
int RotationCount = 0;                // k for the next rotated byte
bool ReturnHeld = false;              // escaped form: a CR waits for its look-ahead
unsigned char* Out = nullptr;         // where the next complete line goes
// The block of input of a whole conversion, and the texts it gives (DumpTextBound(kBytesPerRead)),
// written by turns: one is made while the streams may still write the other.
alignas(kPage) unsigned char InputBlock[kBytesPerRead];
alignas(kPage) unsigned char TextBlocks[2][8 * kBytesPerRead + 2 * kPendingRoom];

void BuildItemTables() {
  for (int k = 0; k < 8; ++k) {
    for (int b = 0; b < 256; ++b) {
      const auto digits = HexDigits(RotateLeft(static_cast<std::uint8_t>(b), k));
      const char plain[4] = {digits[0], digits[1], ' ', 0};
      const char dollar[4] = {'$', digits[0], digits[1], '/'};
      const char escaped[8] = {'<', '\\', 'x', digits[0], digits[1], '>', 0, 0};
      std::memcpy(&PlainItems[k * 256 + b], plain, 4);
      std::memcpy(&DollarItems[k * 256 + b], dollar, 4);
      std::memcpy(&EscapedItems[k * 256 + b], escaped, 8);
    }
  }
  TablesBuilt = true;
}

// The item table row of the byte i places on from rotation count k.
std::size_t Row(bool rotate, int k, std::size_t i) {
  return rotate ? static_cast<std::size_t>((k + i) & 7) << 8 : 0;
}

// Writes the items of count bytes with their separators from the tables, rotated from count k.
void EncodeItems(const unsigned char* bytes, std::size_t count, DumpForm form, int k, bool rotate,
                 unsigned char* text) {
  switch (form) {
    case DumpForm::kPlain:
      for (std::size_t i = 0; i < count; ++i)
        std::memcpy(text + 3 * i, &PlainItems[Row(rotate, k, i) | bytes[i]], 4);
      return;
    case DumpForm::kDollar:
      for (std::size_t i = 0; i < count; ++i)
        std::memcpy(text + 4 * i, &DollarItems[Row(rotate, k, i) | bytes[i]], 4);
      return;
    case DumpForm::kEscaped:
      for (std::size_t i = 0; i < count; ++i)
        std::memcpy(text + 6 * i, &EscapedItems[Row(rotate, k, i) | bytes[i]], 8);
      return;
  }
}

// Whole lines straight into the output by the kernels; returns the bytes they took.
std::size_t DumpWholeLines(const unsigned char* bytes, std::size_t count, int n) {
  const std::size_t taken =
      ActiveKernels().EncodeLines(bytes, count, n, Layout.Form, RotationCount, Layout.Rotate, Out);
  const std::size_t width =
      Layout.Form == DumpForm::kEscaped ? 6 * static_cast<std::size_t>(n) + 2 : n * ItemWidth + 1;
  Out += taken / static_cast<std::size_t>(n) * width;
  if (Layout.Rotate) RotationCount = static_cast<int>((RotationCount + taken) & 7);
  return taken;
}

// Writes the pending line to the output, ended by CR LF; the fixed forms' last separator goes.
void EndLine() {
  const std::size_t length = PendingLength - (Layout.Form == DumpForm::kEscaped ? 0 : 1);
  std::memcpy(Out, Pending, length);
  Out[length] = '\r';
  Out[length + 1] = '\n';
  Out += length + 2;
  PendingLength = 0;
  ItemsOnLine = 0;
}

// Plain and dollar forms: whole lines straight into the output, the rest onto the pending line.
void DumpFixed(const unsigned char* bytes, std::size_t count) {
  const auto n = static_cast<std::size_t>(ItemsPerLine);
  while (count > 0) {
    if (ItemsOnLine == 0 && count >= n) {
      const std::size_t taken = DumpWholeLines(bytes, count, ItemsPerLine);
      bytes += taken;
      count -= taken;
      continue;
    }
    const std::size_t take = std::min(count, n - static_cast<std::size_t>(ItemsOnLine));
    EncodeItems(bytes, take, Layout.Form, RotationCount, Layout.Rotate, Pending + PendingLength);
    if (Layout.Rotate) RotationCount = static_cast<int>((RotationCount + take) & 7);
    PendingLength += take * ItemWidth;
    ItemsOnLine += static_cast<int>(take);
    bytes += take;
    count -= take;
    if (ItemsOnLine == ItemsPerLine) EndLine();
  }
}

// Escaped form: puts text on the pending line, ending the line first when it holds n items
// (counts is true) or when the text would take it past 255 characters.
void PlaceEscaped(const void* text, std::size_t length, bool counts) {
  if ((counts && ItemsOnLine == ItemsPerLine) || PendingLength + length > kLineLimit) EndLine();
  std::memcpy(Pending + PendingLength, text, 8);
  PendingLength += length;
  if (counts) ++ItemsOnLine;
}

// Escaped form: a CR LF pair is one item, a CR and the byte after it are written as read, and
// only the CR moves the rotation count. A line of items that holds no CR, with a byte after it
// that is no CR either, is complete as soon as it is made and goes straight to the output.
void DumpEscaped(const unsigned char* bytes, std::size_t count) {
  const int whole = std::min(ItemsPerLine, kEscapedItemsPerLine);
  for (std::size_t i = 0; i < count; ++i) {
    // A full line ends before a byte that is no CR: that byte is an item it has no room for.
    if (PendingLength > 0 && !ReturnHeld && bytes[i] != kCarriageReturn &&
        (ItemsOnLine == ItemsPerLine || PendingLength + 6 > kLineLimit)) {
      EndLine();
    }
    if (PendingLength == 0 && !ReturnHeld) {
      i += DumpWholeLines(bytes + i, count - i, whole);
      if (i == count) break;
    }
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
      if (Layout.Rotate) RotationCount = (RotationCount + 1) & 7;
      continue;
    }
    PlaceEscaped(&EscapedItems[Row(Layout.Rotate, RotationCount, 0) | raw], 6, true);
    if (Layout.Rotate) RotationCount = (RotationCount + 1) & 7;
  }
}

}  // namespace

std::size_t EncodeLinesPortable(const unsigned char* bytes, std::size_t count, int n, DumpForm form,
                                int k, bool rotate, unsigned char* text) {
  if (!TablesBuilt) BuildItemTables();
  const auto items = static_cast<std::size_t>(n);
  const std::size_t width = form == DumpForm::kPlain ? 3 : form == DumpForm::kDollar ? 4 : 6;
  std::size_t taken = 0;
  for (;; taken += items, k = (k + n) & 7) {
    if (form == DumpForm::kEscaped) {
      if (count - taken <= items ||
          std::memchr(bytes + taken, kCarriageReturn, items + 1) != nullptr) {
        break;
      }
    } else if (count - taken < items) {
      break;
    }
    EncodeItems(bytes + taken, items, form, k, rotate, text);
    text += items * width;
    if (form != DumpForm::kEscaped) --text;  // the CR takes the last separator's place
    *text++ = '\r';
    *text++ = '\n';
  }
  return taken;
}

std::array<char, 2> HexDigits(std::uint8_t b) {
  return {platform::kHexDigits[b >> 4], platform::kHexDigits[b & 15]};
}

std::uint8_t RotateLeft(std::uint8_t b, int k) {
  return std::rotl(b, k);
}

void StartDump(const DumpLayout& layout) {
  if (!TablesBuilt) BuildItemTables();
  Layout = layout;
  ItemsPerLine = Layout.Form == DumpForm::kDollar
                     ? std::min(Layout.BytesPerLine, kDollarItemsPerLine)
                     : Layout.BytesPerLine;
  ItemWidth = Layout.Form == DumpForm::kDollar ? 4 : Layout.Form == DumpForm::kPlain ? 3 : 6;
  PendingLength = 0;
  ItemsOnLine = 0;
  RotationCount = 0;
  ReturnHeld = false;
}

std::size_t DumpTextBound(std::size_t count) {
  // Eight characters a byte at most (an item and its line end at n = 1), the pending line
  // written on top, and the spare characters the kernels may write past the lines.
  return 8 * count + 2 * kPendingRoom;
}

std::size_t DumpBlock(const unsigned char* bytes, std::size_t count, unsigned char* text) {
  Out = text;
  if (Layout.Form == DumpForm::kEscaped) {
    DumpEscaped(bytes, count);
  } else {
    DumpFixed(bytes, count);
  }
  return static_cast<std::size_t>(Out - text);
}

std::size_t FinishDump(unsigned char* text) {
  Out = text;
  if (ReturnHeld) {
    ReturnHeld = false;
    PlaceEscaped(kLoneReturn, 6, true);
  }
  if (ItemsOnLine > 0) EndLine();
  return static_cast<std::size_t>(Out - text);
}

ConversionResult ConvertBytesToText(const ByteStreams& streams, const DumpLayout& layout) {
  StartDump(layout);
  // The text block of the next write. Streams that write at once take their bytes before Write
  // returns: the same block serves again, and stays in the cache.
  int textTurn = 0;
  const int nextTurn = streams.Flush != nullptr ? 1 : 0;
  std::size_t got = 0;
  do {
    if (const int error = streams.Read(InputBlock, kBytesPerRead, got)) {
      return {ConversionEnd::kReadFailed, error};
    }
    unsigned char* const text = TextBlocks[textTurn];
    const std::size_t length = got > 0 ? DumpBlock(InputBlock, got, text) : FinishDump(text);
    if (length == 0) continue;
    if (const int error = streams.Write(text, length)) return {ConversionEnd::kWriteFailed, error};
    textTurn ^= nextTurn;
  } while (got > 0);
  if (const int error = streams.Flush != nullptr ? streams.Flush() : 0) {
    return {ConversionEnd::kWriteFailed, error};
  }
  return {};
}

}  // namespace dumpex
