// DUMPEX: converts a binary file into hex dump text and hex dump text back into a binary file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// Puts every setting, the I/O status, the open files and the hex reader back to the start
// (the binary-to-hex state is set afresh by each conversion).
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
// message on standard error when a fetched file operation has failed.
[[noreturn]] void ShowUsage();

// The fourteen lines of the usage text, each ended by CR LF.
std::string_view UsageText();

// Takes the first line of text from the start of a file under the text-line rules into
// FirstLine: up to CR or Ctrl-Z or the end of the data, at most 255 characters kept.
void TakeFirstLine(const unsigned char* data, std::size_t length);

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
  kCloseOutput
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

// Opens InputName for reading bytes. A directory counts as a file that cannot be opened.
void OpenInput();

// Ends the program with a message when OutputName names the input file itself (compared by
// device and inode, so another path or a link to it counts), before anything is created.
void RefuseSameFile();

void CreateOutput();  // creates or replaces OutputName for writing, unbuffered
// Reads up to length bytes into buffer; returns how many (0 at the end of the file).
std::size_t ReadInput(unsigned char* buffer, std::size_t length);
void WriteOutput(const void* data, std::size_t length);  // all bytes or a failure
void CloseInput();
void CloseOutput();

// The input's length in bytes when it is a regular file, or -1 when it has none (a pipe).
std::int64_t InputLength();

// === Binary to hex dump ===

// Runs the binary-to-hex conversion with the settings and ends the program: exit code 0 after a
// finished conversion, 1 after a failure.
[[noreturn]] void BinaryToHex();

// Returns the two digit characters of byte b ("0"-"9", "A"-"F"), high four bits first.
std::array<char, 2> HexDigits(std::uint8_t b);

// Returns byte b rotated left by k bits within its 8 bits, k in 0..7.
std::uint8_t RotateLeft(std::uint8_t b, int k);

// === Hex dump to binary ===

// Runs the hex-to-binary conversion with the settings and ends the program: exit code 0 after a
// finished conversion, 1 after a failure or input that is not a valid hex dump.
[[noreturn]] void HexToBinary();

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
