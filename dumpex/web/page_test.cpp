// Tests of what the DUMPEX page asks besides the program: the direction it will choose and the
// names results are offered under, which must lead DUMPEX the other way when given back.
#include "dumpex/web/page.h"

#include <gtest/gtest.h>

#include <string>

namespace dumpex::web {
namespace {

// Checks the choice of direction, its cause and the offered output names, first from tables of
// expected results and then by round trips. Choose hands a name and the first bytes to
// ChooseDirection, which runs the program's own first-line rules on the converter's global state,
// so the fixture resets that state before each test. The last test feeds names from
// SuggestOutputName back through Choose and expects the opposite direction.
constexpr DumpDirection kToHex = DumpDirection::kBinaryToHex;
constexpr DumpDirection kToBinary = DumpDirection::kHexToBinary;

DumpDirection Choose(std::string_view name, std::string_view start) {
  return ChooseDirection(name, reinterpret_cast<const unsigned char*>(start.data()), start.size());
}

// ChooseDirection leaves its input name and its result in globals. The reset runs once per test,
// not per table row, so later rows also check that nothing of an earlier row decides their result.
class DumpexPageTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDumpexState(); }
};

TEST_F(DumpexPageTest, DirectionAsTheProgramChoosesIt) {
  // One character over the longest line still read back: all 241 are hex digits, so length alone
  // makes this a binary file, and substr(1) gives the accepted 240. Both fit in the 256 bytes
  // ChooseDirection looks at, so that cut plays no part.
  const std::string longLine(241, 'A');
  struct Case {
    const char* Name;
    std::string InputName;
    std::string Start;
    DumpDirection Direction;
  };
  const Case cases[] = {
      {"a dump", "d.hex", "41 42 43\r\n44", kToBinary},
      {".BIN in the name", "D.BIN", "41 42 43\r\n", kToHex},
      {".bin is not the mark", "d.bin", "41 42", kToBinary},
      {"binary first line", "p.png", "\x89PNG\r\n", kToHex},
      {"241 characters", "d.hex", longLine, kToHex},
      {"240 characters", "d.hex", longLine.substr(1), kToBinary},
      {"empty", "e", "", kToBinary},
      {"CR first", "c", "\r\x01\x02", kToBinary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Choose(c.InputName, c.Start), c.Direction);
  }
}

// A dumped file is tried again with an empty first line. "D.BIN.hex" is dumped even then, so its
// name is the cause. "R.hex" is not, so its "$41" line was, and the ".hex" ending makes it
// kOtherDumpForm. ".HTM" counts anywhere in the name, ".hex" only at the end.
TEST_F(DumpexPageTest, CausesOfTheDirection) {
  struct Case {
    const char* Name;
    std::string InputName;
    std::string Start;
    DirectionCause Cause;
  };
  const Case cases[] = {
      {"a plain dump", "d.hex", "41 42 43\r\n44", DirectionCause::kHexDump},
      {".BIN in the name, a dump's line", "D.BIN", "41 42 43\r\n", DirectionCause::kBinaryName},
      {".BIN in a dump's name", "D.BIN.hex", "41 42", DirectionCause::kBinaryName},
      {"a binary file", "p.png", "\x89PNG\r\n", DirectionCause::kBinaryStart},
      {"a /I dump", "R.hex", "$41/$42/$43\r\n", DirectionCause::kOtherDumpForm},
      {"a /I dump named in capitals", "R.HEX", "$41/$42\r\n", DirectionCause::kOtherDumpForm},
      {"an escaped dump", "R.HTM", "<\\x41><\\BR>\r\n", DirectionCause::kOtherDumpForm},
      {"escaped, a longer name", "R.HTM.txt", "<\\x41>", DirectionCause::kOtherDumpForm},
      {".htm is no dump's name", "r.htm", "<p>", DirectionCause::kBinaryStart},
      {".hex not at the end", "r.hex.txt", "$41", DirectionCause::kBinaryStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto* start = reinterpret_cast<const unsigned char*>(c.Start.data());
    EXPECT_EQ(CauseOfDirection(c.InputName, start, c.Start.size()), c.Cause);
  }
}

// Only one ".BIN" at the end is cut off, and marks left inside are lower-cased: "A.BIN.BIN"
// becomes "A.BIN", then "A.bin", then "A.bin.hex". In "page.HTML" the mark is just ".HTM", which
// leaves "page.htmL". A binary result ignores the escaped flag.
TEST_F(DumpexPageTest, OutputNames) {
  struct Case {
    const char* InputName;
    DumpDirection Direction;
    bool Escaped;
    const char* OutputName;
  };
  const Case cases[] = {
      {"DATA.BIN", kToHex, false, "DATA.hex"},
      {"DATA.BIN", kToHex, true, "DATA.HTM"},
      {"photo.jpg", kToHex, false, "photo.jpg.hex"},
      {"X.BIN.dat", kToHex, false, "X.bin.dat.hex"},
      {"page.HTML", kToHex, false, "page.htmL.hex"},
      {"page.HTML", kToHex, true, "page.htmL.HTM"},
      {"A.BIN.BIN", kToHex, false, "A.bin.hex"},
      {"DATA.hex", kToBinary, false, "DATA.BIN"},
      {"dump.HEX", kToBinary, false, "dump.BIN"},
      {"notes.txt", kToBinary, false, "notes.txt.BIN"},
      {"notes.txt", kToBinary, true, "notes.txt.BIN"},
      {".hex", kToBinary, false, ".BIN"},
      {"hex", kToBinary, false, "hex.BIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.InputName) + (c.Escaped ? " escaped" : ""));
    EXPECT_EQ(SuggestOutputName(c.InputName, c.Direction, c.Escaped), c.OutputName);
  }
}

// Whatever the input's name, a dump's name picks the form asked for and leads the dump back to
// binary; a binary result's name leads it back to a dump whatever its first line; and no result
// takes the name of its input.
TEST_F(DumpexPageTest, NamesLeadTheProgramBack) {
  // "..BINHTM" and "e.BINHTM" guard the lower-casing: were ".BIN" deleted instead, the first would
  // close up to ".HTM" and mark a plain dump as escaped.
  const char* const names[] = {"a",          "a.BIN",    "A.BIN.BIN", "x.HTM",
                               "x.HTML.BIN", ".BIN",     "q.hex",     "q.HEX.BIN",
                               "a b.c",      "..BINHTM", ".HTM.BIN",  "e.BINHTM"};
  for (const char* name : names) {
    for (const bool escaped : {false, true}) {
      SCOPED_TRACE(std::string(name) + (escaped ? " escaped" : ""));
      const std::string dump = SuggestOutputName(name, kToHex, escaped);
      EXPECT_NE(dump, name);
      EXPECT_EQ(dump.find(".HTM") != std::string::npos, escaped);
      // An escaped dump is never read back, so only its mark is checked.
      if (!escaped) {
        EXPECT_EQ(Choose(dump, "41 42 43\r\n"), kToBinary);
      }
      const std::string binary = SuggestOutputName(name, kToBinary, escaped);
      EXPECT_NE(binary, name);
      // The first line is a plain dump's, so only the ".BIN" in the name can turn the direction to
      // hex.
      EXPECT_EQ(Choose(binary, "41 42 43\r\n"), kToHex);
    }
  }
}

}  // namespace
}  // namespace dumpex::web
