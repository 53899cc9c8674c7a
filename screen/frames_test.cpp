// Tests of frame sets and boxes: the ready-made sets, one-character frames with doubled sides,
// partial sets, and boxes too small for sides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.h"
#include "test_support/page_picture.h"
#include "test_support/screen_machine.h"

using namespace platform;
using namespace keyboard;
using namespace screen;
using namespace test_support;

namespace {

// Draws boxes through SetFrame and DrawBox and compares the cells, read back as glyphs and
// attribute digits, with pictures written out in the tests. The fixture allocates page 1 through
// AllocatePages, which ends by choosing the "S" set, so its tests begin with single lines. The
// frame set is shared state that lasts from one DrawBox to the next. FrameStartTest therefore
// stays outside the fixture and draws on page 0 without calling AllocatePages.
std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

class FramesTest : public testing::Test {
 protected:
  void SetUp() override {
    StartScreenMachine();
    AllocatePages(1);
  }
};

TEST_F(FramesTest, DoubleLineBoxAroundTheWholePageLeavesTheInside) {
  FillBlock(1, 1, 80, 25, 1, 2, 'x');
  SetFrame("D");
  DrawBox(1, 1, 80, 25, 1, 1);
  // 80 columns less two sides leave 78 cells, and 25 rows less two edges leave 23 side rows.
  const std::string side = "║" + std::string(78, 'x') + "║\n";
  EXPECT_EQ(PageText(1),
            "╔" + Repeat("═", 78) + "╗\n" + Repeat(side, 23) + "╚" + Repeat("═", 78) + "╝");
  const std::string sideAttrs = "1" + std::string(78, '2') + "1\n";
  EXPECT_EQ(PageAttrs(1),
            std::string(80, '1') + "\n" + Repeat(sideAttrs, 23) + std::string(80, '1'));
}

// Each case draws a box at columns 2-7, rows 2-5 (or fewer rows) of an empty page and looks at
// columns 1-8, rows 1-6.
TEST_F(FramesTest, FrameSetsAndBoxShapes) {
  struct Case {
    const char* Name;
    // A case may need two calls because a short text overwrites just the leading characters: after
    // "D", "ab" replaces top and right and the other six stay.
    std::vector<std::string> Frames;  // SetFrame calls, in order
    int Bottom;
    std::string Picture;
  };
  const Case cases[] = {
      {"single line",
       {"S"},
       5,
       "........\n"
       ".┌────┐.\n"
       ".│....│.\n"
       ".│....│.\n"
       ".└────┘.\n"
       "........"},
      {"one character doubles the sides",
       {"\xB1"},
       5,
       "........\n"
       ".▒▒▒▒▒▒.\n"
       ".▒▒..▒▒.\n"
       ".▒▒..▒▒.\n"
       ".▒▒▒▒▒▒.\n"
       "........"},
      {"lower-case d is one character, not the double set",
       {"d"},
       5,
       "........\n"
       ".dddddd.\n"
       ".dd..dd.\n"
       ".dd..dd.\n"
       ".dddddd.\n"
       "........"},
      {"ten characters: the first eight, single sides",
       {"abcdefghij"},
       5,
       "........\n"
       ".eaaaaf.\n"
       ".d....b.\n"
       ".d....b.\n"
       ".hccccg.\n"
       "........"},
      {"two characters after D replace top and right",
       {"D", "ab"},
       5,
       "........\n"
       ".╔aaaa╗.\n"
       ".║....b.\n"
       ".║....b.\n"
       ".╚════╝.\n"
       "........"},
      {"empty text after one character: single sides again",
       {"\xB1", ""},
       5,
       "........\n"
       ".▒▒▒▒▒▒.\n"
       ".▒....▒.\n"
       ".▒....▒.\n"
       ".▒▒▒▒▒▒.\n"
       "........"},
      {"thick set",
       {"T"},
       5,
       "........\n"
       ".█▀▀▀▀█.\n"
       ".█....█.\n"
       ".█....█.\n"
       ".█▄▄▄▄█.\n"
       "........"},
      {"two rows: no side cells",
       {"S"},
       3,
       "........\n"
       ".┌────┐.\n"
       ".└────┘.\n"
       "........\n"
       "........\n"
       "........"},
      {"one row: bottom-left, bottom edge, bottom-right",
       {"S"},
       2,
       "........\n"
       ".└────┘.\n"
       "........\n"
       "........\n"
       "........\n"
       "........"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearPage(1);
    // The set carries over from case to case, but each case's first text fills all eight
    // characters, so the order of the cases has no effect.
    for (const std::string& frame : c.Frames) SetFrame(frame);
    // Top stays 2. With Bottom 3 the side loop runs from row 3 to row 2, so it draws nothing; with
    // Bottom 2 both edges fall on row 2 and the bottom one, written later, remains.
    DrawBox(2, 2, 7, static_cast<std::uint8_t>(c.Bottom), 1, 3);
    EXPECT_EQ(PageText(1, 1, 1, 8, 6), c.Picture);
  }
}

TEST(FrameStartTest, BeforeAnySetFrameTheSetIsSingleLine) {
  StartScreenMachine();
  DrawBox(1, 1, 3, 3, 0, 7);
  EXPECT_EQ(PageText(0, 1, 1, 3, 3), "┌─┐\n│ │\n└─┘");
}

TEST(FrameMonochromeTest, BoxAttributeIsMapped) {
  StartScreenMachine({.VideoMode = 7});
  AllocatePages(1);
  // Attribute 1 becomes 6 on monochrome; the 0 in the middle is the fresh page's cell, which the
  // box leaves alone.
  DrawBox(1, 1, 3, 3, 1, 1);
  EXPECT_EQ(PageAttrs(1, 1, 1, 3, 3), "666\n606\n666");
}

}  // namespace
