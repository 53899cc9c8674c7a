// DUMPEX, the program: the settings, the arguments, the usage text, the choice of direction, and
// the files of one conversion. Every file operation returns 0 or an errno value (the platform's
// own); the first failure ends the program with exit code 1 and one line on standard error.
#include <algorithm>
#include <cstring>

#include "dumpex/convert.h"
#include "dumpex/dumpex.h"
#include "dumpex/simd.h"
#include "platform/platform.h"

namespace dumpex {

std::string InputName;                           // argument 1, as typed
std::string OutputName;                          // argument 2, as typed
int BytesPerLine = kDefaultBytesPerLine;         // n, items per line of the dump
bool Rotation = false;                           // "/R" given
bool DollarSeparators = false;                   // "/I" given
DumpDirection Direction = DumpDirection::kNone;  // chosen by DecideDirection
std::string FirstLine;                           // first text line of the input

namespace {

constexpr char kProgramName[] = "DUMPEX";
constexpr char kTemporaryPrefix[] = ".dumpex-";  // a temporary output's name starts so
constexpr std::int64_t kMaxBytesPerLine = 80;
constexpr std::size_t kFirstLineLimit = 240;  // a longer first line means binary input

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

// The file operations whose failures end the program.
enum class FileOperation {
  kOpenInput,
  kReadInput,
  kCreateOutput,
  kWriteOutput,
  kCloseInput,
  kCloseOutput,
  kCopyIntoOutput,  // the commit's copy into the existing output failed part way
};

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

platform::Stream InputFile = platform::kNoStream;   // the open input, or kNoStream
platform::Stream OutputFile = platform::kNoStream;  // the open output, or kNoStream
unsigned char StartBytes[kLineLimit + 1];           // read at start-up for the first line
std::size_t StartLength = 0;                        // bytes held in StartBytes
std::size_t StartTaken = 0;                         // of those, handed on to the conversion
platform::ExitHandler NextExitHandler = nullptr;    // the exit chain's head before the program's

// Writes text as the program's failure line on standard error and ends with exit code 1, which
// gives the output up and leaves an existing one as it was.
[[noreturn]] void StopWithMessage(std::string_view text) {
  EndProgress();  // the message takes the status line's place
  platform::WriteFailure(text);
  platform::EndProgram(1);
}

// Reports a failed file operation: what failed, on which file, and the system's reason.
[[noreturn]] void StopWithFailure(FileOperation operation, int error) {
  for (const OperationName& entry : kOperationNames) {
    if (entry.Operation != operation) continue;
    const std::string& name = entry.OnInput ? InputName : OutputName;
    std::string text =
        std::string(entry.Text) + " " + platform::QuotedName(name) + ": " + std::strerror(error);
    // A temporary file in another folder (the output's may not be written) fills that folder's
    // disk, not the output's.
    const std::string elsewhere = platform::TemporaryFolderElsewhere();
    if (!entry.OnInput && !elsewhere.empty() && platform::MeansDiskFull(error)) {
      text += " (the temporary file's folder " + platform::QuotedName(elsewhere) + ")";
    }
    StopWithMessage(text);
  }
  StopWithMessage(std::strerror(error));
}

// Writes the usage text to standard output and ends the program: exit code 0, or 1 when the
// file operation given had failed (error not 0, reported first) or the text could not be written.
[[noreturn]] void ShowUsage(FileOperation failed = FileOperation::kOpenInput, int error = 0) {
  const int written =
      platform::WriteStream(platform::kStandardOutput, kUsage.data(), kUsage.size());
  if (error != 0) StopWithFailure(failed, error);
  if (written != 0) {
    StopWithMessage(std::string("cannot write the usage text to standard output: ") +
                    std::strerror(written));
  }
  platform::EndProgram(0);
}

bool IsDumpCharacter(unsigned char c) {
  return c == ' ' || platform::HexDigitValue(static_cast<char>(c)) >= 0;
}

// Closes the input (once); 0 or an errno value.
int CloseInput() {
  const int error = InputFile == platform::kNoStream ? 0 : platform::CloseStream(InputFile);
  InputFile = platform::kNoStream;
  return error;
}

// Ends the program with a message when OutputName names the open input file itself (compared by
// device and inode, so another path or a link to it counts), before anything is created.
void RefuseSameFile() {
  platform::StreamFacts input, output;
  if (platform::DescribeStream(InputFile, input) != 0) return;
  if (platform::DescribePath(OutputName, output) != 0) return;
  if (input.Device != output.Device || input.Inode != output.Inode) return;
  CloseInput();
  StopWithMessage("cannot create output " + platform::QuotedName(OutputName) +
                  ": it is the input file " + platform::QuotedName(InputName));
}

// The conversions' streams: the bytes read at start-up for the first line come first, then the
// input file itself; the output through the platform's streams.
int ReadForConversion(unsigned char* buffer, std::size_t capacity, std::size_t& got) {
  if (StartTaken < StartLength) {
    got = std::min(capacity, StartLength - StartTaken);
    std::memcpy(buffer, StartBytes + StartTaken, got);
    StartTaken += got;
  } else if (const int error = platform::ReadStream(InputFile, buffer, capacity, got)) {
    return error;
  }
  NoteProgress(got);
  return 0;
}

int WriteForConversion(const unsigned char* data, std::size_t length) {
  return platform::WriteStream(OutputFile, data, length);
}

int WriteBehindForConversion(const unsigned char* data, std::size_t length) {
  return platform::WriteStreamBehind(OutputFile, data, length);
}

int FlushForConversion() {
  return platform::FinishWritingBehind();
}

// A dump writes its text at once, from the cache of the core that made it; bytes read back are
// written behind the reading, so that reading and checking the text overlap writing its bytes.
constexpr ByteStreams kDumpStreams = {ReadForConversion, WriteForConversion};
constexpr ByteStreams kUndumpStreams = {ReadForConversion, WriteBehindForConversion,
                                        FlushForConversion};

// The end of both conversions: the input closed, the output committed when the conversion
// finished; the first failure is reported, and gives the output up.
[[noreturn]] void EndFileConversion(const ConversionResult& result) {
  const int closed = CloseInput();
  if (result.End == ConversionEnd::kInvalidText) {
    const HexFault fault = LastHexFault();
    StopWithMessage("invalid hex dump in input " + platform::QuotedName(InputName) + " at line " +
                    std::to_string(fault.Line) + ", column " + std::to_string(fault.Column) + ": " +
                    std::string(HexFaultText(fault.Kind)));
  }
  if (result.End == ConversionEnd::kReadFailed)
    StopWithFailure(FileOperation::kReadInput, result.Error);
  if (result.End == ConversionEnd::kWriteFailed) {
    StopWithFailure(FileOperation::kWriteOutput, result.Error);
  }
  if (closed != 0) StopWithFailure(FileOperation::kCloseInput, closed);
  bool damaged = false;
  if (const int error = platform::CommitOutputStream(damaged)) {
    StopWithFailure(damaged ? FileOperation::kCopyIntoOutput : FileOperation::kCloseOutput, error);
  }
  OutputFile = platform::kNoStream;
  platform::EndProgram(0);
}

// The settings of the command line before its options are read.
void ResetSettings() {
  BytesPerLine = kDefaultBytesPerLine;
  Rotation = false;
  DollarSeparators = false;
}

// True when name holds the part, in either case where the system's names ignore it.
bool NameHolds(const std::string& name, std::string_view part) {
  if (!platform::NamesIgnoreCase()) return name.find(part) != std::string::npos;
  std::string upper = name;
  for (char& c : upper) {
    if (platform::IsLower(static_cast<unsigned char>(c))) c = static_cast<char>(c - 'a' + 'A');
  }
  return upper.find(part) != std::string::npos;
}

// At the end of the program, a conversion not yet committed is given up.
void GiveUpOutputAtExit() {
  platform::SetExitHandler(NextExitHandler);
  platform::DiscardOutputStream();
}

}  // namespace

DumpLayout LayoutFromSettings() {
  DumpLayout layout;
  layout.Form = NameHolds(OutputName, ".HTM") ? DumpForm::kEscaped
                : DollarSeparators            ? DumpForm::kDollar
                                              : DumpForm::kPlain;
  layout.BytesPerLine = BytesPerLine;
  layout.Rotate = Rotation;
  return layout;
}

void ResetDumpexState() {
  InputName.clear();
  OutputName.clear();
  ResetSettings();
  Direction = DumpDirection::kNone;
  FirstLine.clear();
  CloseInput();
  OutputFile = platform::kNoStream;
  platform::DiscardOutputStream();  // waits for a write behind still under way
  platform::ResetSystemState();
  StartLength = StartTaken = 0;
  ResetConverterState();
  ResetProgressState();
}

// === Command line and start-up ===

void RunDumpex(int count, char** arguments) {
  platform::NameProgram(kProgramName);
  platform::CatchEndingSignals();
  if (platform::GetExitHandler() != GiveUpOutputAtExit) {
    NextExitHandler = platform::GetExitHandler();
    platform::SetExitHandler(GiveUpOutputAtExit);
  }
  UseKernels(FastestKernels());
  if (count < 3) ShowUsage();
  InputName = arguments[1];
  OutputName = arguments[2];

  if (const int error = platform::OpenForReading(InputName, InputFile)) {
    ShowUsage(FileOperation::kOpenInput, error);
  }
  // Enough of the input for its first line; the conversion goes on from these bytes.
  while (StartLength < sizeof StartBytes && !FirstLineIsComplete(StartBytes, StartLength)) {
    std::size_t got = 0;
    if (const int error = platform::ReadStream(InputFile, StartBytes + StartLength,
                                               sizeof StartBytes - StartLength, got)) {
      StopWithFailure(FileOperation::kReadInput, error);
    }
    if (got == 0) break;
    StartLength += got;
  }
  TakeFirstLine(StartBytes, StartLength);
  DecideDirection();

  ResetSettings();
  for (int i = 3; i < count; ++i) ApplyArgument(arguments[i]);

  RefuseSameFile();
  if (const int error = platform::CreateOutputStream(OutputName, kTemporaryPrefix, OutputFile)) {
    CloseInput();
    // Reading a dump back shows the usage text first, as for an input that cannot be opened.
    if (Direction == DumpDirection::kHexToBinary) ShowUsage(FileOperation::kCreateOutput, error);
    StopWithFailure(FileOperation::kCreateOutput, error);
  }
  StartProgress(InputFile, OutputFile);
  if (Direction == DumpDirection::kBinaryToHex) {
    EndFileConversion(ConvertBytesToText(kDumpStreams, LayoutFromSettings()));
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
    const int digit = platform::HexDigitValue(text[at]);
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
  bool binary = NameHolds(InputName, ".BIN") || FirstLine.size() > kFirstLineLimit;
  for (const char c : FirstLine) binary = binary || !IsDumpCharacter(static_cast<unsigned char>(c));
  Direction = binary ? DumpDirection::kBinaryToHex : DumpDirection::kHexToBinary;
}

}  // namespace dumpex
