// DUMPEX start-up: the settings, the arguments, the usage text, the choice of direction, the I/O
// status and the file operations both conversions use.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "dumpex/dumpex.h"

std::string InputName;                           // argument 1, as typed
std::string OutputName;                          // argument 2, as typed
int BytesPerLine = 16;                           // n, items per line of the dump
bool Rotation = false;                           // "/R" given
bool DollarSeparators = false;                   // "/I" given
DumpDirection Direction = DumpDirection::kNone;  // chosen by DecideDirection
std::string FirstLine;                           // first text line of the input
int IOStatus = 0;                                // result of the last fetched file operation

namespace {

std::FILE* InputFile = nullptr;                           // the open input, or null
std::FILE* OutputFile = nullptr;                          // the open output, or null
int LastResult = 0;                                       // result of the operation just performed
FileOperation LastOperation = FileOperation::kOpenInput;  // the operation just performed
int FirstFailure = 0;                                     // first failed result fetched, or 0
FileOperation FailedOperation = FileOperation::kOpenInput;  // the operation that gave FirstFailure

constexpr int kDefaultBytesPerLine = 16;
constexpr std::int64_t kMaxBytesPerLine = 80;
constexpr std::size_t kLineLimit = 255;       // characters kept of a text line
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
};

// Records the result of a file operation: 0, or errno (EIO if the library left it unset).
void RecordResult(FileOperation operation, bool succeeded) {
  LastOperation = operation;
  LastResult = succeeded ? 0 : (errno != 0 ? errno : EIO);
}

[[noreturn]] void EndProgram(int code) {
  std::fflush(stdout);
  std::exit(code);
}

// A keyboard interrupt ends the program at once with exit code 255.
extern "C" void StopOnInterrupt(int) {
  std::_Exit(255);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDumpCharacter(unsigned char c) {
  return c == ' ' || HexDigitValue(static_cast<char>(c)) >= 0;
}

}  // namespace

void ResetDumpexState() {
  InputName.clear();
  OutputName.clear();
  BytesPerLine = kDefaultBytesPerLine;
  Rotation = false;
  DollarSeparators = false;
  Direction = DumpDirection::kNone;
  FirstLine.clear();
  IOStatus = 0;
  if (InputFile != nullptr) std::fclose(InputFile);
  if (OutputFile != nullptr) std::fclose(OutputFile);
  InputFile = nullptr;
  OutputFile = nullptr;
  LastResult = 0;
  LastOperation = FileOperation::kOpenInput;
  FirstFailure = 0;
  FailedOperation = FileOperation::kOpenInput;
  StartHexReader(false);
}

// === Command line and start-up ===

void RunDumpex(int count, char** arguments) {
  std::signal(SIGINT, StopOnInterrupt);
  if (count < 3) ShowUsage();
  InputName = arguments[1];
  OutputName = arguments[2];

  OpenInput();
  FetchIOStatus();
  if (IOFailed()) ShowUsage();
  unsigned char start[kLineLimit + 1];
  const std::size_t got = ReadInput(start, sizeof start);
  StopOnIOFailure();
  TakeFirstLine(start, got);
  DecideDirection();

  BytesPerLine = kDefaultBytesPerLine;
  Rotation = false;
  DollarSeparators = false;
  CloseInput();
  FetchIOStatus();  // a failed close of a file only read is not acted upon
  for (int i = 3; i < count; ++i) ApplyArgument(arguments[i]);

  if (Direction == DumpDirection::kBinaryToHex) BinaryToHex();
  HexToBinary();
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
    const int digit = HexDigitValue(text[at]);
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
  std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
  EndConversion();
}

void TakeFirstLine(const unsigned char* data, std::size_t length) {
  FirstLine.clear();
  for (std::size_t i = 0; i < length && FirstLine.size() < kLineLimit; ++i) {
    if (data[i] == kCarriageReturn || data[i] == kEndOfText) break;
    FirstLine.push_back(static_cast<char>(data[i]));
  }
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
  std::fflush(stdout);
  const std::string line = "DUMPEX: " + std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  EndProgram(1);
}

void OpenInput() {
  errno = 0;
  InputFile = std::fopen(InputName.c_str(), "rb");
  if (InputFile != nullptr) {
    std::error_code error;
    if (std::filesystem::is_directory(InputName, error)) {
      std::fclose(InputFile);
      InputFile = nullptr;
      errno = EISDIR;
    }
  }
  RecordResult(FileOperation::kOpenInput, InputFile != nullptr);
}

void RefuseSameFile() {
  std::error_code error;
  if (!std::filesystem::equivalent(InputName, OutputName, error) || error) return;
  CloseInput();
  StopWithMessage("cannot create output \"" + OutputName + "\": it is the input file \"" +
                  InputName + "\"");
}

void CreateOutput() {
  errno = 0;
  OutputFile = std::fopen(OutputName.c_str(), "wb");
  if (OutputFile != nullptr) std::setvbuf(OutputFile, nullptr, _IONBF, 0);
  RecordResult(FileOperation::kCreateOutput, OutputFile != nullptr);
}

std::size_t ReadInput(unsigned char* buffer, std::size_t length) {
  errno = 0;
  const std::size_t got = std::fread(buffer, 1, length, InputFile);
  RecordResult(FileOperation::kReadInput, got == length || !std::ferror(InputFile));
  return got;
}

void WriteOutput(const void* data, std::size_t length) {
  errno = 0;
  RecordResult(FileOperation::kWriteOutput, std::fwrite(data, 1, length, OutputFile) == length);
}

void CloseInput() {
  errno = 0;
  const bool closed = InputFile == nullptr || std::fclose(InputFile) == 0;
  InputFile = nullptr;
  RecordResult(FileOperation::kCloseInput, closed);
}

void CloseOutput() {
  errno = 0;
  const bool closed = OutputFile == nullptr || std::fclose(OutputFile) == 0;
  OutputFile = nullptr;
  RecordResult(FileOperation::kCloseOutput, closed);
}

std::int64_t InputLength() {
  std::error_code error;
  if (!std::filesystem::is_regular_file(InputName, error)) return -1;
  const std::uintmax_t size = std::filesystem::file_size(InputName, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}
