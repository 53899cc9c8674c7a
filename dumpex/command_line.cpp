// DUMPEX start-up: the settings, the arguments, the usage text, the choice of direction, the I/O
// status and the file operations both conversions use.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dumpex/dumpex.h"
#include "dumpex/internal.h"
#include "dumpex/simd.h"
#include "platform/streams.h"

namespace dumpex {

std::string InputName;                           // argument 1, as typed
std::string OutputName;                          // argument 2, as typed
int BytesPerLine = 16;                           // n, items per line of the dump
bool Rotation = false;                           // "/R" given
bool DollarSeparators = false;                   // "/I" given
DumpDirection Direction = DumpDirection::kNone;  // chosen by DecideDirection
std::string FirstLine;                           // first text line of the input
int IOStatus = 0;                                // result of the last fetched file operation

namespace {

constexpr std::size_t kLineLimit = 255;  // characters kept of a text line
constexpr int kDefaultBytesPerLine = 16;
constexpr std::int64_t kMaxBytesPerLine = 80;
constexpr std::size_t kFirstLineLimit = 240;  // a longer first line means binary input
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kEndOfText = 26;  // Ctrl-Z

constexpr std::string_view kUsage =
    "\r\n"
    "Program DUMPEX\r\n"
    "USAGE:  DUMPEX Infile Outfile [n] [/R][/I]\r\n"
    "DUMPEX converts InFile to OutFile, one being a normal file\r\n"
    "and the other being a hex dump text file.  As input, the\r\n"
    "text file lines must be 255 characters or less in length\r\n"
    "and terminated by <CR><LF>.  As output, from 1 to 80 hex\r\n"
    "bytes (16 is the default) will be written to each line; any\r\n"
    "value n < 1 or n > 80 will be ignored.  Hex bytes in the\r\n"
    "output file will be separated by the space character.\r\n"
    "/R rotates bytes by successively increasing counts.\r\n"
    "/I writes \"/$\" separators instead of spaces to the hex file.\r\n"
    "\r\n"
    "\r\n";

// What each file operation is called in a failure message, and whether it acts on the input.
struct OperationName {
  FileOperation Operation;
  const char* Text;
  bool OnInput;
};
constexpr OperationName kOperationNames[] = {
    {FileOperation::kOpenInput, "cannot open input", true},
    {FileOperation::kReadInput, "cannot read input", true},
    {FileOperation::kCreateOutput, "cannot create output", false},
    {FileOperation::kWriteOutput, "cannot write output", false},
    {FileOperation::kCloseInput, "cannot close input", true},
    {FileOperation::kCloseOutput, "cannot close output", false},
    {FileOperation::kCopyIntoOutput, "output damaged: the result could not be copied into", false},
};

platform::Stream InputFile = platform::kNoStream;         // the open input, or kNoStream
platform::Stream OutputFile = platform::kNoStream;        // the open output, or kNoStream
unsigned char StartBytes[kLineLimit + 1];                 // read at start-up for the first line
std::size_t StartLength = 0;                              // bytes held in StartBytes
std::size_t StartTaken = 0;                               // of those, handed on to the conversion
int LastResult = 0;                                       // result of the operation just performed
FileOperation LastOperation = FileOperation::kOpenInput;  // the operation just performed
int FirstFailure = 0;                                     // first failed result fetched, or 0
FileOperation FailedOperation = FileOperation::kOpenInput;  // the operation that gave FirstFailure

// Records the result of a file operation: 0, or errno (EIO if the library left it unset).
void RecordResult(FileOperation operation, bool succeeded) {
  LastOperation = operation;
  LastResult = succeeded ? 0 : (errno != 0 ? errno : EIO);
}

// Ends the program; any other end than success gives up the output, so that a failed run leaves
// an existing output as it was.
[[noreturn]] void EndProgram(int code) {
  if (code != 0) platform::DiscardOutputStream();
  std::exit(code);
}

bool IsDumpCharacter(unsigned char c) {
  return c == ' ' || HexDigitValue(c) >= 0;
}

// The conversions read and write through the file operations, fetching each result.
std::size_t ReadForConversion(unsigned char* buffer, std::size_t capacity, int& error) {
  const std::size_t got = ReadInput(buffer, capacity);
  FetchIOStatus();
  error = IOStatus;
  return got;
}

int WriteForConversion(const unsigned char* data, std::size_t length) {
  WriteOutput(data, length);
  FetchIOStatus();
  return IOStatus;
}

int WriteBehindForConversion(const unsigned char* data, std::size_t length) {
  WriteOutputBehind(data, length);
  FetchIOStatus();
  return IOStatus;
}

int FlushForConversion() {
  FlushOutput();
  FetchIOStatus();
  return IOStatus;
}

// A dump writes its text at once; bytes read back are written behind the reading. Measured on
// 256 MiB in RAM: the text of a dump, just made, is copied fastest from the cache of the core
// that made it, and handing it to a writer on another core made the dump no faster (and the
// dollar form 1.18 times slower); reading a dump back overlaps its reading and checking with the
// writing of its bytes that way, and took 0.75 times as long.
constexpr ByteStreams kDumpStreams = {ReadForConversion, WriteForConversion};
constexpr ByteStreams kUndumpStreams = {ReadForConversion, WriteBehindForConversion,
                                        FlushForConversion};

// The end of both conversions: the input closed, the output finished when the conversion was,
// given up otherwise.
[[noreturn]] void EndFileConversion(ConversionEnd end) {
  CloseInput();
  FetchIOStatus();
  if (end == ConversionEnd::kInvalidText) {
    const HexFault fault = LastHexFault();
    StopWithMessage("invalid hex dump in input \"" + InputName + "\" at line " +
                    std::to_string(fault.Line) + ", column " + std::to_string(fault.Column) + ": " +
                    std::string(HexFaultText(fault.Kind)));
  }
  if (end == ConversionEnd::kFinished) {
    CloseOutput();
    FetchIOStatus();
  }
  EndConversion();
}

}  // namespace

DumpLayout LayoutFromSettings() {
  DumpLayout layout;
  layout.Form = OutputName.find(".HTM") != std::string::npos ? DumpForm::kEscaped
                : DollarSeparators                           ? DumpForm::kDollar
                                                             : DumpForm::kPlain;
  layout.BytesPerLine = BytesPerLine;
  layout.Rotate = Rotation;
  return layout;
}

void ResetDumpexState() {
  InputName.clear();
  OutputName.clear();
  BytesPerLine = kDefaultBytesPerLine;
  Rotation = false;
  DollarSeparators = false;
  Direction = DumpDirection::kNone;
  FirstLine.clear();
  IOStatus = 0;
  if (InputFile != platform::kNoStream) platform::CloseStream(InputFile);
  InputFile = platform::kNoStream;
  OutputFile = platform::kNoStream;
  platform::ResetStreamsState();
  StartLength = StartTaken = 0;
  LastResult = 0;
  LastOperation = FileOperation::kOpenInput;
  FirstFailure = 0;
  FailedOperation = FileOperation::kOpenInput;
  StartHexReader(false);
  StartDump(DumpLayout{});
}

// === Command line and start-up ===

void RunDumpex(int count, char** arguments) {
  platform::RemoveOutputOnSignals();
  UseKernels(FastestKernels());
  if (count < 3) ShowUsage();
  InputName = arguments[1];
  OutputName = arguments[2];

  OpenInput();
  FetchIOStatus();
  if (IOFailed()) ShowUsage();
  // Enough of the input for its first line; the conversion goes on from these bytes.
  while (StartLength < sizeof StartBytes && !FirstLineIsComplete(StartBytes, StartLength)) {
    const std::size_t got =
        ReadInputFile(StartBytes + StartLength, sizeof StartBytes - StartLength);
    StopOnIOFailure();
    if (got == 0) break;
    StartLength += got;
  }
  TakeFirstLine(StartBytes, StartLength);
  DecideDirection();

  BytesPerLine = kDefaultBytesPerLine;
  Rotation = false;
  DollarSeparators = false;
  for (int i = 3; i < count; ++i) ApplyArgument(arguments[i]);

  if (Direction == DumpDirection::kBinaryToHex) BinaryToHex();
  HexToBinary();
}

void BinaryToHex() {
  RefuseSameFile();
  CreateOutput();
  FetchIOStatus();
  if (IOFailed()) {
    CloseInput();
    StopWithIOFailure();
  }
  EndFileConversion(ConvertBytesToText(kDumpStreams, LayoutFromSettings()));
}

void HexToBinary() {
  RefuseSameFile();
  CreateOutput();
  FetchIOStatus();
  if (IOFailed()) {
    CloseInput();
    ShowUsage();
  }
  EndFileConversion(ConvertTextToBytes(kUndumpStreams, Rotation));
}

bool ReadInteger(std::string_view text, std::int64_t& value) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int base = 10;
  if (at < text.size() && text[at] == '$') {
    base = 16;
    ++at;
  }
  if (at == text.size()) return false;
  constexpr std::int64_t kCeiling = std::int64_t{1} << 40;  // far above any value of interest
  std::int64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    const int digit = HexDigitValue(static_cast<unsigned char>(text[at]));
    if (digit < 0 || digit >= base) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > kCeiling) magnitude = kCeiling;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

void ApplyArgument(std::string_view argument) {
  if (!argument.empty() && argument[0] == '/') {
    const char letter = argument.size() > 1 ? argument[1] : '\0';
    if (letter == 'R' || letter == 'r') Rotation = true;
    if (letter == 'I' || letter == 'i') DollarSeparators = true;
    return;
  }
  std::int64_t value = 0;
  if (ReadInteger(argument, value) && value >= 1 && value <= kMaxBytesPerLine) {
    BytesPerLine = static_cast<int>(value);
  }
}

std::string_view UsageText() {
  return kUsage;
}

void ShowUsage() {
  errno = platform::WriteStream(platform::kStandardOutput, kUsage.data(), kUsage.size());
  RecordResult(FileOperation::kWriteUsage, errno == 0);
  FetchIOStatus();
  EndConversion();
}

void TakeFirstLine(const unsigned char* data, std::size_t length) {
  FirstLine.clear();
  for (std::size_t i = 0; i < length && FirstLine.size() < kLineLimit; ++i) {
    if (data[i] == kCarriageReturn || data[i] == kEndOfText) break;
    FirstLine.push_back(static_cast<char>(data[i]));
  }
}

bool FirstLineIsComplete(const unsigned char* data, std::size_t length) {
  return length > kLineLimit || std::find_if(data, data + length, [](unsigned char c) {
                                  return c == kCarriageReturn || c == kEndOfText;
                                }) != data + length;
}

void DecideDirection() {
  bool binary = InputName.find(".BIN") != std::string::npos || FirstLine.size() > kFirstLineLimit;
  for (const char c : FirstLine) binary = binary || !IsDumpCharacter(static_cast<unsigned char>(c));
  Direction = binary ? DumpDirection::kBinaryToHex : DumpDirection::kHexToBinary;
}

// === I/O status and file operations ===

void FetchIOStatus() {
  IOStatus = LastResult;
  if (LastResult != 0 && FirstFailure == 0) {
    FirstFailure = LastResult;
    FailedOperation = LastOperation;
  }
}

bool IOSucceeded() {
  return IOStatus == 0;
}

bool IOFailed() {
  return IOStatus != 0;
}

void StopOnIOFailure() {
  FetchIOStatus();
  if (IOFailed()) StopWithIOFailure();
}

void StopWithIOFailure() {
  if (FailedOperation == FileOperation::kWriteUsage) {
    StopWithMessage(std::string("cannot write the usage text to standard output: ") +
                    std::strerror(FirstFailure));
  }
  for (const OperationName& entry : kOperationNames) {
    if (entry.Operation != FailedOperation) continue;
    const std::string& name = entry.OnInput ? InputName : OutputName;
    StopWithMessage(std::string(entry.Text) + " \"" + name + "\": " + std::strerror(FirstFailure));
  }
  StopWithMessage(std::strerror(FirstFailure));
}

void EndConversion() {
  if (FirstFailure != 0) StopWithIOFailure();
  EndProgram(0);
}

void StopWithMessage(std::string_view text) {
  const std::string line = "DUMPEX: " + std::string(text) + "\n";
  platform::WriteStream(2, line.data(), line.size());
  EndProgram(1);
}

void OpenInput() {
  errno = platform::OpenStreamForReading(InputName, InputFile);
  RecordResult(FileOperation::kOpenInput, errno == 0);
}

void RefuseSameFile() {
  platform::StreamFacts input, output;
  if (platform::DescribeStream(InputFile, input) != 0) return;
  if (platform::DescribePath(OutputName, output) != 0) return;
  if (input.Device != output.Device || input.Inode != output.Inode) return;
  CloseInput();
  StopWithMessage("cannot create output \"" + OutputName + "\": it is the input file \"" +
                  InputName + "\"");
}

void CreateOutput() {
  errno = platform::CreateOutputStream(OutputName, OutputFile);
  RecordResult(FileOperation::kCreateOutput, errno == 0);
}

std::size_t ReadInput(unsigned char* buffer, std::size_t length) {
  if (StartTaken < StartLength) {
    const std::size_t take = std::min(length, StartLength - StartTaken);
    std::memcpy(buffer, StartBytes + StartTaken, take);
    StartTaken += take;
    RecordResult(FileOperation::kReadInput, true);
    return take;
  }
  return ReadInputFile(buffer, length);
}

std::size_t ReadInputFile(unsigned char* buffer, std::size_t length) {
  std::size_t got = 0;
  errno = platform::ReadStream(InputFile, buffer, length, got);
  RecordResult(FileOperation::kReadInput, errno == 0);
  return got;
}

void WriteOutput(const void* data, std::size_t length) {
  errno = platform::WriteStream(OutputFile, data, length);
  RecordResult(FileOperation::kWriteOutput, errno == 0);
}

void WriteOutputBehind(const void* data, std::size_t length) {
  errno = platform::WriteStreamBehind(OutputFile, data, length);
  RecordResult(FileOperation::kWriteOutput, errno == 0);
}

void FlushOutput() {
  errno = platform::FinishWritingBehind();
  RecordResult(FileOperation::kWriteOutput, errno == 0);
}

void CloseInput() {
  errno = InputFile == platform::kNoStream ? 0 : platform::CloseStream(InputFile);
  InputFile = platform::kNoStream;
  RecordResult(FileOperation::kCloseInput, errno == 0);
}

void CloseOutput() {
  bool damaged = false;
  errno = OutputFile == platform::kNoStream ? 0 : platform::CommitOutputStream(damaged);
  OutputFile = platform::kNoStream;
  RecordResult(damaged ? FileOperation::kCopyIntoOutput : FileOperation::kCloseOutput, errno == 0);
}

}  // namespace dumpex
