// DUMPEX's converter: binary into hex dump text and hex dump text back into binary, on blocks in
// memory. It does no I/O and reads no setting of the program: a conversion is given its layout,
// and whole conversions read and write through the streams they are handed, so that the program
// (dumpex.h), a web page or a test can feed it slices of a file held anywhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dumpex {

// === Text lines and blocks ===

constexpr int kLineLimit = 255;                // characters a text line may hold (or keeps)
constexpr unsigned char kCarriageReturn = 13;  // ends a text line
constexpr unsigned char kLineFeed = 10;        // belongs to the line end after a CR
constexpr unsigned char kEndOfText = 26;       // Ctrl-Z: the text ends there
// What a whole conversion reads at a time: bytes when dumping, text when reading a dump back.
// Items on a line of a dump unless the command line says otherwise.
constexpr int kDefaultBytesPerLine = 16;
constexpr std::size_t kBytesPerRead = std::size_t{1} << 16;
constexpr std::size_t kTextPerRead = std::size_t{1} << 18;

// Puts the dump and the hex reader back to their start (the kernels in use stay).
void ResetConverterState();

// === The conversion on blocks in memory ===
//
// Both directions are driven the same way, with no file I/O: start, feed blocks of any size in
// order (the input as it comes, cut anywhere), finish. Each call writes its result to a buffer
// the caller provides and returns how much it wrote; state carries over from block to block, so
// the result is the same however the input is cut.
//
//   Binary to hex:  StartDump(layout); for each block: DumpBlock(bytes, count, text) writes at
//                   most DumpTextBound(count) characters; at the end FinishDump(text) writes the
//                   rest (at most DumpTextBound(0)). The text is complete lines ended by CR LF;
//                   a line is held back until it is complete.
//   Hex to binary:  StartHexReader(rotate); for each block: ReadHexBlock(text, length, out)
//                   writes at most length / 2 + 1 bytes; at the end of the file
//                   FinishHexReader(). The reader stops by itself (HexReaderEnded) at a Ctrl-Z
//                   or at a fault; LastHexFault then gives the line and column.
//
// One conversion of each direction can run at a time (the state is module-wide). Buffers may be
// at any address; the converter reads only the bytes it is given and writes only into the room
// it is promised.

enum class DumpForm {
  kPlain,    // "4D 5A"
  kDollar,   // "$4D/$5A", at most 64 items a line
  kEscaped,  // "<\x4D><\x5A>", "<\BR>" for CR LF; at most 255 characters a line
};

struct DumpLayout {
  DumpForm Form = DumpForm::kPlain;
  int BytesPerLine = kDefaultBytesPerLine;  // n, 1..80
  bool Rotate = false;                      // "/R"
};

// Starts a dump with the layout; the rotation count starts at 0.
void StartDump(const DumpLayout& layout);
// The most characters DumpBlock may write for count bytes (and FinishDump for count 0).
std::size_t DumpTextBound(std::size_t count);
// Converts count bytes; returns the characters written to text.
std::size_t DumpBlock(const unsigned char* bytes, std::size_t count, unsigned char* text);
// Ends the dump at the end of the input: the line held back and a CR held for its look-ahead.
std::size_t FinishDump(unsigned char* text);

// Returns the two digit characters of byte b ("0"-"9", "A"-"F"), high four bits first.
std::array<char, 2> HexDigits(std::uint8_t b);

// Returns byte b rotated left by k bits within its 8 bits, k in 0..7.
std::uint8_t RotateLeft(std::uint8_t b, int k);

// Returns byte b rotated right by k bits within its 8 bits, k in 0..7; undoes RotateLeft.
std::uint8_t RotateRight(std::uint8_t b, int k);

// The hex reader turns hex dump text into bytes, fed in blocks of any size. It keeps the line
// and column it has reached, the rotation count, and why it stopped.
enum class HexFaultKind { kNone, kInvalidPair, kSingleDigit, kLineTooLong };
struct HexFault {
  HexFaultKind Kind;   // kNone while the text is valid
  std::uint64_t Line;  // 1-based line of the fault
  int Column;          // 1-based column where the refused pair (or the excess) begins
};

// Puts the hex reader at the start of a text; rotate undoes "/R".
void StartHexReader(bool rotate);

// Converts one block of text, writing at most length / 2 + 1 bytes to out; returns how many.
// Stops early (HexReaderEnded) at a Ctrl-Z or a fault; nothing is written for a refused pair.
std::size_t ReadHexBlock(const unsigned char* text, std::size_t length, unsigned char* out);

// Ends the text at the physical end of the file (a single digit left over is a fault).
void FinishHexReader();

bool HexReaderEnded();    // true after a Ctrl-Z, the end of the text or a fault
HexFault LastHexFault();  // the fault that stopped the reader, Kind kNone if none

// The text of a fault kind for messages, e.g. "invalid pair".
std::string_view HexFaultText(HexFaultKind kind);

// === Whole conversions over a source and a sink of blocks ===

// Where a whole conversion takes its input and puts its output. A conversion writes from two
// buffers by turns, so that the streams can write the last block while it converts the next.
struct ByteStreams {
  // Puts up to capacity bytes into buffer and sets got to how many, 0 at the end of the input;
  // returns 0 or an errno value.
  int (*Read)(unsigned char* buffer, std::size_t capacity, std::size_t& got);
  // Takes all length bytes; returns 0 or an errno value, possibly that of the write before. It
  // may go on using the bytes until the next Write or Flush returns.
  int (*Write)(const unsigned char* data, std::size_t length);
  // Waits until every byte handed to Write is written; 0 or an errno value. Null: Write writes
  // at once.
  int (*Flush)() = nullptr;
};

enum class ConversionEnd { kFinished, kReadFailed, kWriteFailed, kInvalidText };

// How a whole conversion ended: Error is the errno value of a failed read or write, else 0.
struct ConversionResult {
  ConversionEnd End = ConversionEnd::kFinished;
  int Error = 0;
};

// Reads the input to its end and writes its dump (the text of a block goes out as one write,
// the last one flushed).
ConversionResult ConvertBytesToText(const ByteStreams& streams, const DumpLayout& layout);
// Reads the text to its end, a Ctrl-Z or a fault and writes the bytes it gives (one write per
// block read); after kInvalidText, LastHexFault says where.
ConversionResult ConvertTextToBytes(const ByteStreams& streams, bool rotate);

// === Data-parallel kernels ===
//
// The converter hands the runs of whole lines, where nearly all the time goes, to a set of
// kernels. The portable set is plain C++ and is in every build; faster sets (dumpex/simd.h) give
// the same bytes and are chosen at run time for the CPU.

struct DumpKernels {
  const char* Name;
  // Writes whole lines of n items of the form (n already within the 255 characters), each
  // ended by CR LF, from the start of the count bytes, for as many lines as there are bytes; in
  // the escaped form only while none of a line's bytes nor the byte after them is a CR. Byte i
  // is rotated left by (k + i) % 8 when rotate. Returns the bytes taken, a multiple of n. May
  // write up to 128 characters past the end of the lines; reads only the count bytes.
  std::size_t (*EncodeLines)(const unsigned char* bytes, std::size_t count, int n, DumpForm form,
                             int k, bool rotate, unsigned char* text);
  // Reads whole lines of length characters (1 to 255, not 1 more than a multiple of 3): pairs
  // of hex digits each followed by a blank, the last blank optional, the line ended by a CR and
  // an LF or by a CR alone. Goes on while the next line has that length, is valid and has the
  // character after its CR within the available text. Byte i is rotated right by (k + i) % 8
  // when rotate. Returns the characters taken and sets lines; out gets (length + 1) / 3 bytes a
  // line, and may get anything at the place of the line it stopped at.
  std::size_t (*DecodeLines)(const unsigned char* text, std::size_t available, std::size_t length,
                             int k, bool rotate, unsigned char* out, std::size_t& lines);
};

const DumpKernels& PortableKernels();
// The kernels the converter uses from now on (the portable ones until this is called).
void UseKernels(const DumpKernels& kernels);
const DumpKernels& ActiveKernels();

}  // namespace dumpex
