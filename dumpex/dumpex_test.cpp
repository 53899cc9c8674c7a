// In-process tests of the DUMPEX library: digits and rotation, the arguments, the first line and
// the choice of direction, and the hex reader fed whole and one character at a time.
#include "dumpex/dumpex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dumpex/dump_reference.h"
#include "dumpex/simd.h"
#include "platform/system.h"

namespace {

using namespace dumpex;

// The settings these tests read and set (BytesPerLine, Rotation, InputName, FirstLine and others)
// are variables of the library, not of an object, so they outlive a test. Resetting them in SetUp
// lets the tests run in whatever order or selection without one inheriting the arguments of
// another.
class DumpexTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDumpexState(); }
};

TEST_F(DumpexTest, HexDigitsAndRotations) {
  // The length 2 is given to std::string so that the check does not rely on a terminating null
  // after the two digits.
  EXPECT_EQ(std::string(HexDigits(0).data(), 2), "00");
  EXPECT_EQ(std::string(HexDigits(10).data(), 2), "0A");
  EXPECT_EQ(std::string(HexDigits(0x9F).data(), 2), "9F");
  EXPECT_EQ(std::string(HexDigits(255).data(), 2), "FF");
  // 0x81 is 1000 0001: one step left carries the top bit round to the bottom, 0000 0011 or 0x03.
  // Seven steps left equal one step right, 1100 0000 or 0xC0.
  EXPECT_EQ(RotateLeft(0x81, 1), 0x03);
  EXPECT_EQ(RotateLeft(0x81, 7), 0xC0);
  EXPECT_EQ(RotateRight(0x03, 1), 0x81);
  // The counter is an int because a std::uint8_t could never reach 256 and the loop would not end.
  // Over the 256 bytes and 8 counts, a right rotation must undo the left one, which is what
  // reading a dump made with /R rests on.
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(RotateLeft(static_cast<std::uint8_t>(b), 0), b);
    for (int k = 0; k < 8; ++k) {
      ASSERT_EQ(RotateRight(RotateLeft(static_cast<std::uint8_t>(b), k), k), b) << b << " " << k;
    }
  }
}

TEST_F(DumpexTest, ArgumentsSetNAndOptions) {
  struct Case {
    const char* Name;
    std::vector<std::string> Arguments;
    int BytesPerLine;
    bool Rotation;
    bool Dollar;
  };
  // A count is taken from 1 to 80, in decimal or, after $, in hex, with an optional plus sign; a
  // refused one leaves the value as it was. So 8, 90, 12, 0 ends at 12. 257 guards against a value
  // cut to a byte, where it would pass as 1, and 080 against octal reading. Of an option the
  // letter after the slash decides, so /Rotate is /R, and /R/I turns on rotation alone.
  const Case cases[] = {
      {"none", {}, 16, false, false},
      {"zero ignored", {"0"}, 16, false, false},
      {"81 ignored", {"81"}, 16, false, false},
      {"negative ignored", {"-5"}, 16, false, false},
      {"257 ignored", {"257"}, 16, false, false},
      {"trailing letters ignored", {"16x"}, 16, false, false},
      {"lone dollar ignored", {"$"}, 16, false, false},
      {"lone sign ignored", {"+"}, 16, false, false},
      {"empty ignored", {""}, 16, false, false},
      {"huge ignored", {"99999999999999999999999"}, 16, false, false},
      {"blank inside ignored", {"1 2"}, 16, false, false},
      {"80", {"80"}, 80, false, false},
      {"+80", {"+80"}, 80, false, false},
      {"$50", {"$50"}, 80, false, false},
      {"lower-case hex", {"$1f"}, 31, false, false},
      {"080", {"080"}, 80, false, false},
      {"1", {"1"}, 1, false, false},
      {"$20 is 32", {"$20"}, 32, false, false},
      {"+8", {"+8"}, 8, false, false},
      {"signed hex", {"+$0C"}, 12, false, false},
      {"hex without dollar ignored", {"1A"}, 16, false, false},
      {"last accepted counts", {"8", "90", "12", "0"}, 12, false, false},
      {"/R", {"/R"}, 16, true, false},
      {"/r", {"/r"}, 16, true, false},
      {"/Rotate", {"/Rotate"}, 16, true, false},
      {"/I", {"/I"}, 16, false, true},
      {"/i", {"/i"}, 16, false, true},
      {"/R/I rotation only", {"/R/I"}, 16, true, false},
      {"/X nothing", {"/X"}, 16, false, false},
      {"slash alone nothing", {"/"}, 16, false, false},
      {"any order, repeated", {"/i", "4", "/R", "/I", "$0A"}, 10, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // SetUp runs once for the whole table, and ApplyArgument changes just the settings its
    // argument names. Without a reset here, /R in one row would still be on in the rows after it.
    ResetDumpexState();
    for (const std::string& argument : c.Arguments) ApplyArgument(argument);
    EXPECT_EQ(BytesPerLine, c.BytesPerLine);
    EXPECT_EQ(Rotation, c.Rotation);
    EXPECT_EQ(DollarSeparators, c.Dollar);
  }
}

TEST_F(DumpexTest, FirstLineFollowsTheTextLineRules) {
  struct Case {
    const char* Name;
    std::string Data;
    std::string Line;
  };
  // CR or Ctrl-Z ends the line, LF is kept as a character of it, and at most 255 characters are
  // stored. The literals are split after \x1A because a hex escape takes in the hex digits that
  // follow: "\x1A42" would be one escape and not Ctrl-Z, 4, 2.
  const Case cases[] = {
      {"empty file", "", ""},
      {"up to CR", "41 42\r\n43", "41 42"},
      {"CR without LF", "41\r43", "41"},
      {"LF is ordinary", "41\n42\r\n", "41\n42"},
      {"Ctrl-Z ends the text",
       "41\x1A"
       "42\r\n",
       "41"},
      {"starts with CR", "\r\n41", ""},
      {"starts with Ctrl-Z",
       "\x1A"
       "41",
       ""},
      {"no line end", "4142", "4142"},
      {"kept to 255", std::string(300, 'A'), std::string(255, 'A')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // There is no reset between rows, so this call must also replace FirstLine when the new line
    // is empty: "starts with CR" follows a row that left "41" there.
    TakeFirstLine(reinterpret_cast<const unsigned char*>(c.Data.data()), c.Data.size());
    EXPECT_EQ(FirstLine, c.Line);
  }
}

TEST_F(DumpexTest, DirectionFromNameAndFirstLine) {
  struct Case {
    const char* Name;
    std::string InputName;
    std::string FirstLine;
    DumpDirection Direction;
  };
  const auto kToHex = DumpDirection::kBinaryToHex;
  const auto kToBinary = DumpDirection::kHexToBinary;
  // The input counts as binary if its name holds .BIN anywhere, directory included, or if its
  // first line has a character other than a hex digit or blank, or more than 240 characters. An
  // empty or blank line passes as hex. The longest plain dump line, 80 pairs with blanks between,
  // has 80 * 3 - 1 = 239 characters, or 240 with a last blank. The row for lower-case .bin takes
  // its expected value from the platform, so the table holds on both kinds of system.
  const Case cases[] = {
      {"valid dump", "dump.txt", "4D 5A 90 00", kToBinary},
      {"lower-case digits", "dump.txt", "4d5a", kToBinary},
      {"name with .BIN", "DATA.BIN", "4D 5A", kToHex},
      {".BIN inside a longer name", "X.BINARY", "4D", kToHex},
      {".BIN in the directory part", "D.BIN/dump", "4D", kToHex},
      {"lower-case .bin, where names ignore case", "data.bin", "4D 5A",
       platform::NamesIgnoreCase() ? kToHex : kToBinary},
      {"empty first line", "empty", "", kToBinary},
      {"dollar form", "d.hex", "$4D/$5A", kToHex},
      {"escaped form", "e.hex", "<\\x4D>", kToHex},
      {"tab between pairs", "t.hex", "4D\t5A", kToHex},
      {"LF line ends", "l.hex", "4D\n5A", kToHex},
      {"240 characters", "w.hex", std::string(240, '4'), kToBinary},
      {"241 characters", "w.hex", std::string(241, '4'), kToHex},
      {"blanks only", "b.hex", "   ", kToBinary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // DecideDirection takes no arguments: it reads the library's InputName and FirstLine and
    // leaves its answer in Direction. The bare names here are those variables, the ones after "c."
    // the row's values, and both inputs are set anew for each row.
    InputName = c.InputName;
    FirstLine = c.FirstLine;
    DecideDirection();
    EXPECT_EQ(Direction, c.Direction);
  }
}

// The status line's text: sizes in binary units with one decimal, the share done rounded down,
// the time left rounded up, and the short form where the whole is unknown.
TEST_F(DumpexTest, ProgressTextSaysHowFarARunIs) {
  constexpr std::uint64_t kKiB = 1024, kMiB = kKiB << 10, kGiB = kMiB << 10, kTiB = kGiB << 10;
  struct Case {
    const char* Name;
    // Both in bytes. A Total of 0 means that the size is not known.
    std::uint64_t Read, Total;
    // Bytes per second; 0 means there is no rate yet, and then both the rate and the time left are
    // missing from the text.
    double Rate;
    const char* Expected;
  };
  // In the first row 1.5 of 4 GiB is 37.5%, shown as 37%, and the remaining 2560 MiB at 512 MiB/s
  // take 5 seconds. 1000 bytes at 3 B/s take 333.3 seconds, rounded up to 334, or 5:34; 10240
  // seconds are 2:50:40. One byte below a MiB is 1023.999 KiB, which would print as 1024.0 KiB, so
  // the unit must be chosen after rounding. When more was read than the total says, share and time
  // would make no sense, and the short form is used.
  const Case cases[] = {
      {"known size", 3 * kGiB / 2, 4 * kGiB, 512.0 * kMiB,
       "DUMPEX: 1.5 GiB of 4.0 GiB, 37%, 512.0 MiB/s, 0:05 left"},
      {"unknown size", 1536, 0, 2.0 * kMiB, "DUMPEX: 1.5 KiB read, 2.0 MiB/s"},
      {"no rate yet", 100, 1000, 0, "DUMPEX: 100 B of 1000 B, 10%"},
      {"the share rounded down", 999, 1000, 0, "DUMPEX: 999 B of 1000 B, 99%"},
      {"the time left rounded up", 0, 1000, 3, "DUMPEX: 0 B of 1000 B, 0%, 3 B/s, 5:34 left"},
      {"hours", 0, 10 * kGiB, 1.0 * kMiB, "DUMPEX: 0 B of 10.0 GiB, 0%, 1.0 MiB/s, 2:50:40 left"},
      {"all read", kMiB, kMiB, 1.0 * kMiB,
       "DUMPEX: 1.0 MiB of 1.0 MiB, 100%, 1.0 MiB/s, 0:00 left"},
      {"below a KiB", 1023, 0, 0, "DUMPEX: 1023 B read"},
      {"a value that rounds to 1024 takes the next unit", kMiB - 1, 0, kGiB - 1.0,
       "DUMPEX: 1.0 MiB read, 1.0 GiB/s"},
      {"TiB is the largest unit", 2048 * kTiB, 0, 0, "DUMPEX: 2048.0 TiB read"},
      {"a file that grew counts as unknown", 2000, 1000, 0, "DUMPEX: 2.0 KiB read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ProgressText(c.Read, c.Total, c.Rate), c.Expected);
  }
}

// Runs text through the hex reader in chunks of the given size (0: all at once).
struct ReadResult {
  std::string Bytes;
  // Its Kind is kNone after a good text; Line and Column, counted from 1, are compared just for
  // faults.
  HexFault Fault;
};
ReadResult ReadHex(const std::string& text, bool rotate, std::size_t chunk) {
  StartHexReader(rotate);
  ReadResult result{"", {}};
  // One buffer serves every chunk, written from its start each time, so the bytes are appended to
  // the result before the next call overwrites them. Half the text is enough for a chunk's whole
  // pairs, and the extra room covers a pair whose first digit came with the chunk before and the
  // rounding of odd lengths.
  std::vector<unsigned char> out(text.size() / 2 + 2);
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  // For an empty text the step is 0, which does no harm because the loop's condition fails before
  // the first pass.
  const std::size_t step = chunk == 0 ? text.size() : chunk;
  // The reader ends by itself at Ctrl-Z or at a fault, and the rest of the text must then not be
  // fed to it.
  for (std::size_t at = 0; at < text.size() && !HexReaderEnded(); at += step) {
    const std::size_t length = std::min(step, text.size() - at);
    const std::size_t produced = ReadHexBlock(data + at, length, out.data());
    result.Bytes.append(reinterpret_cast<const char*>(out.data()), produced);
  }
  // Some faults show only when no more text can come: in "41 42 4" the last digit is just half a
  // pair until the end makes it a single digit at column 7. A reader that has already ended is not
  // finished again.
  if (!HexReaderEnded()) FinishHexReader();
  result.Fault = LastHexFault();
  return result;
}

TEST_F(DumpexTest, HexReaderConvertsAndRefuses) {
  const auto kNone = HexFaultKind::kNone;
  const auto kPair = HexFaultKind::kInvalidPair;
  const auto kSingle = HexFaultKind::kSingleDigit;
  const auto kLong = HexFaultKind::kLineTooLong;
  // 85 pairs of two digits and 84 blanks give 170 + 84 = 254 characters, one below the longest
  // line accepted, so the rows below reach 255 and 256 by adding one or two characters.
  std::string fullLine = "41";  // 254 characters: 85 pairs
  for (int i = 0; i < 84; ++i) fullLine += " 42";
  struct Case {
    const char* Name;
    std::string Text;
    bool Rotate;
    std::string Bytes;
    HexFaultKind Fault;
    std::uint64_t Line;
    int Column;
  };
  // A fault keeps the bytes before it and stops the reading. Its column is where the bad pair
  // starts, not the bad character: "41 4G" gives 4, though G is the fifth. One blank may follow a
  // pair; a second is read as the start of a pair and refused. For a long line the column is the
  // first character beyond 255: of 300 digits, 254 make 127 bytes, the 255th waits for its partner
  // and the 256th is the fault. The string with a leading null is given its length, or it would
  // come out empty.
  const Case cases[] = {
      {"blanks between pairs", "41 42 43\r\n", false, "ABC", kNone, 0, 0},
      {"no blanks", "414243\r\n", false, "ABC", kNone, 0, 0},
      {"trailing blank", "41 42 43 \r\n", false, "ABC", kNone, 0, 0},
      {"lower case", "4d 5a\r\n", false, "\x4D\x5A", kNone, 0, 0},
      {"mixed blanks", "41 4243 44\r\n", false, "ABCD", kNone, 0, 0},
      {"empty lines", "\r\n41\r\n\r\n42\r\n", false, "AB", kNone, 0, 0},
      {"last line without line end", "41\r\n42", false, "AB", kNone, 0, 0},
      {"CR alone ends a line", "41\r42\r", false, "AB", kNone, 0, 0},
      {"Ctrl-Z ends the text",
       "41\r\n42\x1A"
       "zz\r\n",
       false, "AB", kNone, 0, 0},
      {"Ctrl-Z at the start",
       "\x1A"
       "41",
       false, "", kNone, 0, 0},
      {"empty text", "", false, "", kNone, 0, 0},
      {"many lines", "00 01\r\n02 03\r\n04 05\r\n", false, std::string("\0\1\2\3\4\5", 6), kNone, 0,
       0},
      {"line of 254", fullLine + "\r\n", false, "A" + std::string(84, 'B'), kNone, 0, 0},
      {"line of 255 with a last blank", fullLine + " \r\n", false, "A" + std::string(84, 'B'),
       kNone, 0, 0},
      {"two blanks", "41  42\r\n43\r\n", false, "A", kPair, 1, 4},
      {"leading blank", " 41\r\n", false, "", kPair, 1, 1},
      {"not a digit", "41 4G 43\r\n", false, "A", kPair, 1, 4},
      {"tab", "41\t42\r\n", false, "A", kPair, 1, 3},
      {"LF alone", "41\n42\r\n", false, "A", kPair, 1, 3},
      {"dollar form", "$4D/$5A\r\n", false, "", kPair, 1, 1},
      {"fault on a later line", "41\r\n42\r\n43 x4\r\n44\r\n", false, "ABC", kPair, 3, 4},
      {"single digit at line end", "41 4\r\n42\r\n", false, "A", kSingle, 1, 4},
      {"single digit at text end", "41 42 4", false, "AB", kSingle, 1, 7},
      {"single digit before Ctrl-Z", "414\x1A", false, "A", kSingle, 1, 3},
      {"line of 256", fullLine + "42\r\n", false, "A" + std::string(84, 'B'), kLong, 1, 256},
      {"line of 256 ending in a blank", "414243" + fullLine.substr(2, 249) + " \r\n", false,
       "ABC" + std::string(83, 'B'), kLong, 1, 256},
      {"line too long without blanks", std::string(300, '4'), false, std::string(127, 'D'), kLong,
       1, 256},
      {"rotation", "81 03 06 0C 18 30 60 C0 81\r\n", true, std::string(9, '\x81'), kNone, 0, 0},
      {"rotation runs across lines", "81 03 06\r\n0C 18 30 60 C0\r\n81 03\r\n", true,
       std::string(10, '\x81'), kNone, 0, 0},
      {"rotated dump read without /R", "81 03\r\n", false, "\x81\x03", kNone, 0, 0},
  };
  for (const Case& c : cases) {
    // Chunks of one character cut every pair and every CR LF in two, so what the reader carries
    // from call to call is put to use throughout. Chunks of five shift against the three
    // characters of a pair and its blank, so the cuts fall at different places in it. Bytes, line
    // and column must come out as for the whole text.
    for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
      SCOPED_TRACE(std::string(c.Name) + ", chunk " + std::to_string(chunk));
      const ReadResult result = ReadHex(c.Text, c.Rotate, chunk);
      EXPECT_EQ(result.Bytes, c.Bytes);
      EXPECT_EQ(result.Fault.Kind, c.Fault);
      if (c.Fault != kNone) {
        EXPECT_EQ(result.Fault.Line, c.Line);
        EXPECT_EQ(result.Fault.Column, c.Column);
      }
    }
  }
}

// Dumps data in blocks of the given size through the block interface.
std::string DumpInBlocks(const std::string& data, const DumpLayout& layout, std::size_t block) {
  StartDump(layout);
  std::string text;
  // The bound is for one block, since the buffer is used again from its start for each.
  std::vector<unsigned char> out(DumpTextBound(block));
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  for (std::size_t at = 0; at < data.size(); at += block) {
    const std::size_t count = std::min(block, data.size() - at);
    // The two arguments may be evaluated in either order. That does not matter: the pointer stays
    // the same, and append reads the buffer only after DumpBlock has filled it.
    text.append(reinterpret_cast<const char*>(out.data()),
                DumpBlock(bytes + at, count, out.data()));
  }
  // The blocks may leave a line open, and FinishDump writes what is still due; without its text
  // the dump could lack its end.
  text.append(reinterpret_cast<const char*>(out.data()), FinishDump(out.data()));
  return text;
}

// However the input is cut, the dump is the same, in every form.
TEST_F(DumpexTest, DumpOfBlocksCutAnywhere) {
  // The seed is fixed, so a failing combination comes back at the next run.
  std::mt19937 random(11);
  const std::string data = dumpex_test::RandomBytes(random, 3000, 40);
  for (const DumpForm form : {DumpForm::kPlain, DumpForm::kDollar, DumpForm::kEscaped}) {
    // 42 and 43 lie on either side of the most bytes an escaped line holds, 65 is one above the
    // limit of the dollar form, and 1 and 80 are the ends of the range accepted as an argument.
    for (const int n : {1, 16, 42, 43, 65, 80}) {
      for (const bool rotate : {false, true}) {
        const std::string expected = dumpex_test::ReferenceDump(data, n, rotate, form);
        // Blocks of 17 move the cut by one byte from line to line when n is 16, and 4096 is more
        // than the 3000 bytes, so that the data goes in as a single block.
        for (const std::size_t block : {1, 2, 17, 4096}) {
          SCOPED_TRACE("form " + std::to_string(static_cast<int>(form)) + ", n " +
                       std::to_string(n) + (rotate ? ", /R" : "") + ", block " +
                       std::to_string(block));
          ASSERT_EQ(DumpInBlocks(data, {form, n, rotate}, block), expected);
        }
      }
    }
  }
}

// A source of blocks in memory whose reads return short, and a sink that can fail. Deferred, the
// sink uses the freedom a stream that writes behind has: it takes the bytes of a write only at
// the next write or flush, so that a conversion that touched a buffer it had handed over would
// give other bytes.
std::string Source;                       // the input still to be read
std::size_t ReadLength = 1;               // the length of each read
int ReadError = 0;                        // the error of a read once the input is used up, or 0
std::string Sink;                         // everything written
std::size_t WriteRoom = 1 << 30;          // bytes the sink takes before a write fails
bool Deferred = false;                    // writes behind
const unsigned char* HeldData = nullptr;  // the bytes of the write held back, or null
// Has a meaning only while HeldData is not null.
std::size_t HeldLength = 0;

// Success with got at 0 is the end of the input. ReadError is returned only when Source is empty,
// so a failing row first delivers its whole input: "ABC" with reads of two gives AB, then C, then
// the error.
int ReadMemory(unsigned char* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  if (Source.empty()) return ReadError;
  got = std::min({capacity, ReadLength, Source.size()});
  std::memcpy(buffer, Source.data(), got);
  Source.erase(0, got);
  return 0;
}

// A write is taken whole or not at all: with room for 2, the ten characters of "41 42 43\r\n"
// leave the sink empty and not holding "41".
int Append(const unsigned char* data, std::size_t length) {
  if (Sink.size() + length > WriteRoom) return 28;  // ENOSPC
  Sink.append(reinterpret_cast<const char*>(data), length);
  return 0;
}

int FlushMemory() {
  const unsigned char* const data = HeldData;
  // Cleared before the bytes are appended, so that a write is tried once, even if it fails, and a
  // further flush finds nothing to do.
  HeldData = nullptr;
  return data == nullptr ? 0 : Append(data, HeldLength);
}

int WriteMemory(const unsigned char* data, std::size_t length) {
  if (!Deferred) return Append(data, length);
  // The error returned here belongs to the write before. The new bytes are then not held, and
  // HeldData stays null.
  if (const int error = FlushMemory()) return error;
  // The pointer is kept and not a copy of the bytes; that is what brings to light a conversion
  // that reuses the buffer too early.
  HeldData = data;
  HeldLength = length;
  return 0;
}

TEST_F(DumpexTest, WholeConversionsOverShortReadsAndFailures) {
  const ByteStreams memory = {ReadMemory, WriteMemory, FlushMemory};
  struct Case {
    const char* Name;
    bool ToText;
    std::string Input;
    std::size_t ReadLength;
    int ReadError;
    std::size_t WriteRoom;
    ConversionEnd End;
    // What the sink holds at the end, after a failure too.
    std::string Output;
  };
  // Text refused or cut off by a failed read still leaves the bytes converted before: "A" ahead of
  // the single digit, "AB" ahead of error 5. In the other direction the failed read leaves nothing
  // in the sink.
  const Case cases[] = {
      {"bytes, short reads", true, "ABC", 1, 0, 1 << 30, ConversionEnd::kFinished, "41 42 43\r\n"},
      {"bytes, a read fails", true, "ABC", 2, 5, 1 << 30, ConversionEnd::kReadFailed, ""},
      {"bytes, a write fails", true, "ABC", 1, 0, 2, ConversionEnd::kWriteFailed, ""},
      {"text, short reads", false, "41 4\r\n2 43\r\n", 3, 0, 1 << 30, ConversionEnd::kInvalidText,
       "A"},
      {"text, reads of one", false, "41 42\r\n43", 1, 0, 1 << 30, ConversionEnd::kFinished, "ABC"},
      {"text, a read fails", false, "41 42\r\n", 4, 5, 1 << 30, ConversionEnd::kReadFailed, "AB"},
      {"text, a write fails", false, "41 42\r\n", 100, 0, 1, ConversionEnd::kWriteFailed, ""},
  };
  // A deferred write reports its failure only at the next write or flush. The rows with a failing
  // write therefore pass here only if the conversion itself writes or flushes once more before it
  // returns its result.
  for (const bool deferred : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (deferred ? ", deferred" : ""));
      Deferred = deferred;
      Source = c.Input;
      ReadLength = c.ReadLength;
      ReadError = c.ReadError;
      Sink.clear();
      WriteRoom = c.WriteRoom;
      const ConversionResult result =
          c.ToText ? ConvertBytesToText(memory, DumpLayout{}) : ConvertTextToBytes(memory, false);
      FlushMemory();  // as the end of the program waits for a write behind
      EXPECT_EQ(result.End, c.End);
      const bool failed =
          c.End == ConversionEnd::kReadFailed || c.End == ConversionEnd::kWriteFailed;
      // Invalid text is an outcome of its own, not a failure of a stream, so its error is 0. A
      // failed read must hand on the row's number unchanged, and a failed write the 28 that Append
      // gives.
      EXPECT_EQ(result.Error, !failed ? 0 : c.End == ConversionEnd::kReadFailed ? c.ReadError : 28);
      EXPECT_EQ(Sink, c.Output);
    }
  }
  // Many blocks both ways, each block a whole read, so that every buffer is used by turns.
  std::mt19937 random(9);
  // Reads of up to 1 MiB split the 3000000 bytes into at least three, and their dump, 187500 lines
  // of 49 characters, into at least nine.
  const std::string bytes = dumpex_test::RandomBytes(random, 3000000, 20);
  const std::string dump = dumpex_test::ReferenceDump(bytes, 16, false, DumpForm::kPlain);
  ReadLength = std::size_t{1} << 20;
  ReadError = 0;
  // The last row above left room for a single byte.
  WriteRoom = std::size_t{1} << 30;
  for (const bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "many blocks, deferred" : "many blocks");
    Deferred = deferred;
    Source = bytes;
    Sink.clear();
    EXPECT_EQ(ConvertBytesToText(memory, DumpLayout{}).End, ConversionEnd::kFinished);
    // Compared inside EXPECT_TRUE, so that a difference does not print megabytes of text. No flush
    // comes before it: a conversion that reports kFinished must have got its last write into the
    // sink, deferred or not.
    EXPECT_TRUE(Sink == dump);
    Source = dump;
    Sink.clear();
    EXPECT_EQ(ConvertTextToBytes(memory, false).End, ConversionEnd::kFinished);
    EXPECT_TRUE(Sink == bytes);
  }
  // The loop ends with true, and the variable outlives this test.
  Deferred = false;
}

// Dumps data, placed at an offset in its buffer, in one block with the kernels.
std::string DumpWith(const DumpKernels& kernels, const std::string& data, std::size_t offset,
                     const DumpLayout& layout) {
  // The choice of kernels holds for the whole library, so it is set back to the portable set
  // before returning; otherwise later conversions would run with whatever was tried last.
  UseKernels(kernels);
  // The offset moves the data away from the start of the allocation, so the kernels meet different
  // alignments. The vector ends with the last byte of data, with no spare room behind it.
  std::vector<unsigned char> in(offset + data.size());
  std::memcpy(in.data() + offset, data.data(), data.size());
  std::vector<unsigned char> out(DumpTextBound(data.size()));
  StartDump(layout);
  std::size_t length = DumpBlock(in.data() + offset, data.size(), out.data());
  // Here the end is written behind the text of the block, so the one bound must cover both.
  length += FinishDump(out.data() + length);
  UseKernels(PortableKernels());
  return std::string(reinterpret_cast<const char*>(out.data()), length);
}

// Reads text, placed at an offset in its buffer, with the kernels, in blocks of the given size
// (0: all at once).
ReadResult ReadWith(const DumpKernels& kernels, const std::string& text, std::size_t offset,
                    bool rotate, std::size_t chunk) {
  UseKernels(kernels);
  std::vector<unsigned char> in(offset + text.size());
  std::memcpy(in.data() + offset, text.data(), text.size());
  // Each block's bytes go to the start of this buffer and are appended before the next call. Half
  // the text plus one covers the whole text in one block as well as a short block that completes a
  // pair begun before it.
  std::vector<unsigned char> out(text.size() / 2 + 1);
  StartHexReader(rotate);
  ReadResult result{"", {}};
  const std::size_t step = chunk == 0 ? text.size() : chunk;
  for (std::size_t at = 0; at < text.size() && !HexReaderEnded(); at += step) {
    const std::size_t length = std::min(step, text.size() - at);
    const std::size_t produced = ReadHexBlock(in.data() + offset + at, length, out.data());
    result.Bytes.append(reinterpret_cast<const char*>(out.data()), produced);
  }
  if (!HexReaderEnded()) FinishHexReader();
  result.Fault = LastHexFault();
  UseKernels(PortableKernels());
  return result;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text. When "\r" becomes " \r" the replacement contains
  // what is looked for, and starting again at the same place would never end. With an empty
  // replacement the position stays, as the text has moved up to it.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// The kernels themselves take as many lines as the portable ones and give the same text: a
// kernel that refused good lines would not change the converter's result, only its speed.
void ExpectKernelsTakeAsMuch(const DumpKernels& fast, const std::string& data, std::size_t offset,
                             const DumpLayout& layout, int k) {
  // The most bytes a line of each form takes. Dollar lines need 4 * 64 - 1 = 255 characters and
  // escaped ones 6 * 42 = 252, while one more byte would pass 255. Plain lines stop at 80, the
  // largest count accepted as an argument. The kernels are called directly here, so the cut to the
  // limit is made by hand.
  const int limit = layout.Form == DumpForm::kDollar    ? 64
                    : layout.Form == DumpForm::kEscaped ? 42
                                                        : 80;
  const int n = std::min(layout.BytesPerLine, limit);
  std::vector<unsigned char> in(offset + data.size());
  std::memcpy(in.data() + offset, data.data(), data.size());
  std::vector<unsigned char> expected(DumpTextBound(data.size()));
  std::vector<unsigned char> text(DumpTextBound(data.size()));
  const std::size_t taken = PortableKernels().EncodeLines(
      in.data() + offset, data.size(), n, layout.Form, k, layout.Rotate, expected.data());
  ASSERT_EQ(fast.EncodeLines(in.data() + offset, data.size(), n, layout.Form, k, layout.Rotate,
                             text.data()),
            taken);
  // Characters per byte: "4D ", "$4D/" and "<\x4D>". In the first two forms the last byte of a
  // line has no separator, so the CR LF adds one character to n * width and not two.
  const std::size_t width = layout.Form == DumpForm::kPlain    ? 3
                            : layout.Form == DumpForm::kDollar ? 4
                                                               : 6;
  const std::size_t lineEnd = layout.Form == DumpForm::kEscaped ? 2 : 1;
  // Lines taken times the length of a line: if 32 bytes are taken at n 16 in the plain form, 2 *
  // (16 * 3 + 1) = 98 characters are compared. What a kernel leaves in its buffer beyond them is
  // not looked at.
  const std::size_t length = taken / static_cast<std::size_t>(n) * (n * width + lineEnd);
  ASSERT_TRUE(std::equal(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length),
                         expected.begin()));
}

void ExpectKernelsReadAsMuch(const DumpKernels& fast, const std::string& text, std::size_t offset,
                             bool rotate, int k) {
  const std::size_t length = text.find('\r');
  // With single blanks a line of p pairs has 3p - 1 characters, or 3p with a last blank, so a
  // remainder of 1 cannot be whole pairs: "41 4" has 4. The spoilt dumps can contain such a line
  // or no CR at all, and the kernels are not called for those.
  if (length == std::string::npos || length > 255 || length % 3 == 1) return;
  std::vector<unsigned char> in(offset + text.size());
  std::memcpy(in.data() + offset, text.data(), text.size());
  std::vector<unsigned char> expected(text.size() / 2 + 1);
  std::vector<unsigned char> out(text.size() / 2 + 1);
  std::size_t expectedLines = 0;
  std::size_t lines = 0;
  const std::size_t taken =
      PortableKernels().DecodeLines(reinterpret_cast<const unsigned char*>(text.data()),
                                    text.size(), length, k, rotate, expected.data(), expectedLines);
  ASSERT_EQ(fast.DecodeLines(in.data() + offset, text.size(), length, k, rotate, out.data(), lines),
            taken);
  ASSERT_EQ(lines, expectedLines);
  // Adding 1 before dividing gives the pairs of a line with or without a last blank: 5 characters,
  // "41 42", and 6, "41 42 ", both give 2.
  const auto bytes = static_cast<std::ptrdiff_t>(lines * ((length + 1) / 3));
  ASSERT_TRUE(std::equal(out.begin(), out.begin() + bytes, expected.begin()));
}

// Every set of kernels this CPU runs gives the bytes the portable set gives: every form, n from
// 1 to 80, with and without /R, many sizes and alignments; and it reads the plain dump, the dump
// with a character spoilt, with a last blank on every line and with CR alone for line ends just
// as the portable set does, in one block or cut into blocks anywhere.
TEST_F(DumpexTest, EveryKernelMatchesThePortableOne) {
  const std::vector<const DumpKernels*> kernels = RunnableKernels();
  std::mt19937 random(3);
  // Sizes just below, at and just above multiples of 16, and around the longest line of 80, so
  // that both whole lines and leftover bytes occur.
  const std::size_t sizes[] = {1, 15, 16, 17, 32, 47, 48, 80, 81, 160, 1000, 4099};
  for (const DumpKernels* fast : kernels) {
    // Comparing the portable set with itself would prove nothing.
    if (fast == &PortableKernels()) continue;
    for (const std::size_t size : sizes) {
      const std::string data = dumpex_test::RandomBytes(random, size, 20);
      for (int n = 1; n <= 80; ++n) {
        for (const bool rotate : {false, true}) {
          for (const DumpForm form : {DumpForm::kPlain, DumpForm::kDollar, DumpForm::kEscaped}) {
            const std::size_t offset = random() % 16;
            SCOPED_TRACE(std::string(fast->Name) + ", size " + std::to_string(size) + ", n " +
                         std::to_string(n) + (rotate ? ", /R" : "") + ", form " +
                         std::to_string(static_cast<int>(form)) + ", offset " +
                         std::to_string(offset));
            const std::string dump = DumpWith(PortableKernels(), data, 0, {form, n, rotate});
            ASSERT_EQ(DumpWith(*fast, data, offset, {form, n, rotate}), dump);
            // A failed ASSERT inside a helper returns from that helper alone; this wrapper makes
            // it end the test too, instead of running on through the remaining combinations.
            ASSERT_NO_FATAL_FAILURE(
                ExpectKernelsTakeAsMuch(*fast, data, offset, {form, n, rotate}, random() % 8));
            // The hex reader refuses the dollar and escaped forms at their first character, so
            // only the plain dump is read back.
            if (form != DumpForm::kPlain) continue;
            std::string spoilt = dump;
            // The literal has eight characters, so the index never picks its terminating null. A
            // digit usually leaves a readable dump with another value, G makes a fault, and a
            // blank, CR, LF or Ctrl-Z can break a pair or move the end of a line or of the text.
            spoilt[random() % spoilt.size()] = "0aF G\r\n\x1a"[random() % 8];
            for (const std::string& text :
                 {dump, spoilt, ReplaceAll(dump, "\r", " \r"), ReplaceAll(dump, "\n", "")}) {
              const std::size_t chunk = random() % 2 == 0 ? 0 : 1 + random() % 300;
              SCOPED_TRACE("blocks of " + std::to_string(chunk));
              ASSERT_NO_FATAL_FAILURE(
                  ExpectKernelsReadAsMuch(*fast, text, offset, rotate, random() % 8));
              // The portable result is made from the whole text at offset 0, while the other set
              // reads it shifted and perhaps cut, so a difference in either respect shows as well.
              const ReadResult expected = ReadWith(PortableKernels(), text, 0, rotate, 0);
              const ReadResult result = ReadWith(*fast, text, offset, rotate, chunk);
              ASSERT_EQ(result.Bytes, expected.Bytes);
              ASSERT_EQ(result.Fault.Kind, expected.Fault.Kind);
              ASSERT_EQ(result.Fault.Line, expected.Fault.Line);
              ASSERT_EQ(result.Fault.Column, expected.Fault.Column);
            }
            // Agreement with the portable set would miss a mistake that both share; reading the
            // dump back to the original data does not depend on it.
            ASSERT_EQ(ReadWith(*fast, dump, offset, rotate, 0).Bytes, data);
          }
        }
      }
    }
  }
  std::string names;
  for (const DumpKernels* k : kernels) names += std::string(" ") + k->Name;
  // Puts the names into the test report. On a CPU that runs just the portable set the test passes
  // without comparing anything, and this shows it.
  RecordProperty("kernels", names);
}

}  // namespace
