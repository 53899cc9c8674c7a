// DUMPEX: converts a binary file into hex dump text and hex dump text back into a binary file.
//
// The converter works on blocks in memory and does no I/O itself (see "The conversion on blocks
// in memory" below): the program around it (RunDumpex) reads and writes files through the
// platform layer, and a page or a test can feed it slices of a file held anywhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dumpex {

// === Settings, filled in at start-up and read by both conversions ===

enum class DumpDirection { kNone, kBinaryToHex, kHexToBinary };

extern std::string InputName;    // argument 1, as typed
extern std::string OutputName;   // argument 2, as typed
extern int BytesPerLine;         // n, 1..80, 16 unless an argument says otherwise
extern bool Rotation;            // "/R": rotate each byte by its position
extern bool DollarSeparators;    // "/I": "$" items and "/" between them
extern DumpDirection Direction;  // chosen from the input by DecideDirection
extern std::string FirstLine;    // the input's first text line (at most 255 characters)
extern int IOStatus;             // result of the last fetched file operation: 0 or an errno value

// Puts every setting, the I/O status, the open files, the converter and the hex reader back to
// the start.
void ResetDumpexState();

// === Command line and start-up ===

// Runs the whole program on main's arguments: start-up, then one conversion. Never returns.
[[noreturn]] void RunDumpex(int count, char** arguments);

// Applies one argument from the third on: an option by its second character, or a value of n.
void ApplyArgument(std::string_view argument);

// Reads an integer: optional sign, then decimal digits or "$" and hex digits, all of the text.
// Returns true and sets value when the whole text forms a number (huge values saturate).
bool ReadInteger(std::string_view text, std::int64_t& value);

// Writes the usage text to standard output and ends the program: exit code 0, or 1 with a
// message on standard error when a fetched file operation has failed or the usage text could
// not be written.
[[noreturn]] void ShowUsage();

// The fourteen lines of the usage text, each ended by CR LF.
std::string_view UsageText();

// Takes the first line of text from the start of a file under the text-line rules into
// FirstLine: up to CR or Ctrl-Z or the end of the data, at most 255 characters kept.
void TakeFirstLine(const unsigned char* data, std::size_t length);

// True when the first length bytes of a file hold its whole first line as TakeFirstLine takes
// it: a CR or a Ctrl-Z, or more than 255 characters.
bool FirstLineIsComplete(const unsigned char* data, std::size_t length);

// Sets Direction from InputName and FirstLine: binary-to-hex when the name holds ".BIN", the
// line is longer than 240 characters or holds anything but blanks and hex digits.
void DecideDirection();

// === I/O status and file operations ===
// Each file operation records its result; FetchIOStatus stores it in IOStatus, which the
// conversion loops test. A failure ends the program with exit code 1 and one line on standard
// error naming the operation, the file and the system's reason.

enum class FileOperation {
  kOpenInput,
  kReadInput,
  kCreateOutput,
  kWriteOutput,
  kCloseInput,
  kCloseOutput,
  kCopyIntoOutput,  // the commit's copy into the existing output failed part way
  kWriteUsage,
};

void FetchIOStatus();    // stores the result of the file operation just performed
bool IOSucceeded();      // true when IOStatus is 0
bool IOFailed();         // true when IOStatus is not 0
void StopOnIOFailure();  // FetchIOStatus; on a failure reports it and ends with exit code 1

// Reports the first fetched failure on standard error and ends with exit code 1.
[[noreturn]] void StopWithIOFailure();

// Ends the program after a conversion: exit code 0 when no fetched file operation failed,
// otherwise StopWithIOFailure.
[[noreturn]] void EndConversion();

// Writes "DUMPEX: " and text as one line to standard error and ends with exit code 1.
[[noreturn]] void StopWithMessage(std::string_view text);

// Opens InputName for reading bytes, once: the first line and the conversion both read from
// this one handle. A directory counts as a file that cannot be opened.
void OpenInput();

// Ends the program with a message when OutputName names the open input file itself (compared by
// device and inode, so another path or a link to it counts), before anything is created.
void RefuseSameFile();

// Opens OutputName for writing. A regular file (or a new name) is written as a temporary file
// that takes its place only when CloseOutput finishes a conversion that succeeded; every other
// end of the program removes it and leaves an existing file as it was.
void CreateOutput();
// Reads up to length bytes into buffer; returns how many (0 at the end of the input). The bytes
// read at start-up for the first line come first.
std::size_t ReadInput(unsigned char* buffer, std::size_t length);
// Reads from the input file itself, past the bytes held for the first line.
std::size_t ReadInputFile(unsigned char* buffer, std::size_t length);
void WriteOutput(const void* data, std::size_t length);  // all bytes or a failure
// Hands all the bytes over to be written while the program goes on; their buffer is left alone
// until the next WriteOutputBehind or FlushOutput. The result is that of the write before.
void WriteOutputBehind(const void* data, std::size_t length);
void FlushOutput();  // waits until the last bytes handed over are written; their result
void CloseInput();
void CloseOutput();  // finishes the output: the temporary file takes the output's place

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
  int BytesPerLine = 16;  // n, 1..80
  bool Rotate = false;    // "/R"
};

// The form, n and rotation of a dump from the settings and the output name.
DumpLayout LayoutFromSettings();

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
  // Puts up to capacity bytes into buffer; returns how many, 0 at the end of the input. Sets
  // error (0 or an errno value) and returns 0 when the read failed.
  std::size_t (*Read)(unsigned char* buffer, std::size_t capacity, int& error);
  // Takes all length bytes; returns 0 or an errno value, possibly that of the write before. It
  // may go on using the bytes until the next Write or Flush returns.
  int (*Write)(const unsigned char* data, std::size_t length);
  // Waits until every byte handed to Write is written; 0 or an errno value. Null: Write writes
  // at once.
  int (*Flush)() = nullptr;
};

enum class ConversionEnd { kFinished, kReadFailed, kWriteFailed, kInvalidText };

// Reads the input to its end and writes its dump (the text of a block goes out as one write,
// the last one flushed).
ConversionEnd ConvertBytesToText(const ByteStreams& streams, const DumpLayout& layout);
// Reads the text to its end, a Ctrl-Z or a fault and writes the bytes it gives (one write per
// block read); after kInvalidText, LastHexFault says where.
ConversionEnd ConvertTextToBytes(const ByteStreams& streams, bool rotate);

// Runs the binary-to-hex conversion from the open input with the settings and ends the program:
// exit code 0 after a finished conversion, 1 after a failure.
[[noreturn]] void BinaryToHex();

// Runs the hex-to-binary conversion from the open input with the settings and ends the program:
// exit code 0 after a finished conversion, 1 after a failure or input that is not a valid dump.
[[noreturn]] void HexToBinary();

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
