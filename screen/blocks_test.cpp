// Tests of rectangle operations: clearing with its cuts, filling, filling the blanks,
// recolouring with its refusal, and block copies between and within pages.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "screen/screen.h"
#include "test_support/page_picture.h"
#include "test_support/screen_machine.h"

using namespace platform;
using namespace keyboard;
using namespace screen;
using namespace test_support;

namespace {

// Checks the rectangle operations by comparing pictures of small areas of a page, characters and
// attributes apart, with the expected text. Each fixture test starts with page 1 full of 'x' in
// attribute 2, so a cell changed by mistake stands out; page 0 is the display. In the pictures a
// cleared cell is a dot and an attribute one hexadecimal digit. The monochrome test starts its own
// machine, as it needs another video mode.
class BlocksTest : public testing::Test {
 protected:
  void SetUp() override {
    StartScreenMachine();
    AllocatePages(2);
    FillBlock(1, 1, 80, 25, 1, 2, 'x');
  }
  // Page 1 as it is: characters and attributes.
  static std::string PageOne() { return PageText(1) + PageAttrs(1); }
};

TEST_F(BlocksTest, ClearBlockCutsAtTheRightAndBottom) {
  // Right 90 and bottom 30 are cut to 80 and 25, so columns 75 to 80 of rows 24 and 25 are
  // cleared: six dots after the two kept cells.
  ClearBlock(75, 24, 90, 30, 1);
  EXPECT_EQ(PageText(1, 73, 23, 80, 25), "xxxxxxxx\nxx......\nxx......");
  EXPECT_EQ(PageAttrs(1, 73, 23, 80, 25), "22222222\n22000000\n22000000");
  EXPECT_EQ(PageText(1, 1, 1, 3, 1), "xxx");
}

TEST_F(BlocksTest, RectanglesThatCoverNothingChangeNothing) {
  struct Case {
    const char* Name;
    std::function<void()> Call;
  };
  // Reversed edges make the cell loops run zero times, while ClearBlock returns early when left or
  // top is off the page. SetBlockAttr refuses the whole rectangle if one edge is off the page, so
  // even the valid cells of row 25 keep their attribute.
  const Case cases[] = {
      {"ClearBlock left beyond 80", [] { ClearBlock(81, 1, 90, 5, 1); }},
      {"ClearBlock top beyond 25", [] { ClearBlock(1, 26, 80, 30, 1); }},
      {"ClearBlock right before left", [] { ClearBlock(10, 1, 9, 5, 1); }},
      {"FillBlock top below bottom", [] { FillBlock(1, 5, 80, 4, 1, 3, 'o'); }},
      {"FillBlock left after right", [] { FillBlock(5, 1, 4, 25, 1, 3, 'o'); }},
      {"FillBlanks top below bottom", [] { FillBlanks(1, 5, 80, 4, 1, 3, 'o'); }},
      {"SetBlockAttr left 0", [] { SetBlockAttr(0, 25, 80, 25, 1, 3); }},
      {"SetBlockAttr right 81", [] { SetBlockAttr(1, 25, 81, 25, 1, 3); }},
      {"SetBlockAttr top 0", [] { SetBlockAttr(1, 0, 80, 1, 1, 3); }},
      {"SetBlockAttr bottom 26", [] { SetBlockAttr(1, 25, 80, 26, 1, 3); }},
      {"CopyBlock right before left", [] { CopyBlock(5, 1, 4, 3, 1, 1, 2, 1); }},
      {"CopyBlock top below bottom", [] { CopyBlock(1, 3, 5, 2, 1, 1, 2, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string before = PageOne();
    c.Call();
    EXPECT_EQ(PageOne(), before);
  }
  EXPECT_EQ(BellCount(), 0);
}

TEST_F(BlocksTest, ClearRowClearsOneRowOfTheDisplay) {
  FillBlock(1, 2, 80, 4, 0, 2, 'x');
  ClearRow(3);
  EXPECT_EQ(PageText(0, 79, 2, 80, 4), "xx\n..\nxx");
  EXPECT_EQ(PageText(0, 1, 3, 80, 3), std::string(80, '.'));
}

TEST_F(BlocksTest, FillBlanksFillsOnlyBlankCells) {
  ClearPage(1);
  WriteText(1, 1, 4, 1, "A B\xFF");
  WriteText(1, 2, 5, 1, "\xC4\xC4 ");
  // In row 1 the space, the 255 and the 0 left by ClearPage in column 5 are filled and take
  // attribute 1; A and B keep attribute 4. Column 6 lies outside and stays 0.
  FillBlanks(1, 1, 5, 2, 1, 1, 0xB1);
  EXPECT_EQ(PageText(1, 1, 1, 6, 2), "A▒B▒▒.\n──▒▒▒.");
  EXPECT_EQ(PageAttrs(1, 1, 1, 6, 2), "414110\n551110");
}

TEST_F(BlocksTest, SetBlockAttrRecoloursAndKeepsTheText) {
  WriteText(1, 25, 7, 0, "status line");
  SetBlockAttr(1, 25, 80, 25, 0, 3);
  EXPECT_EQ(PageText(0, 1, 25, 12, 25), "status line ");
  EXPECT_EQ(PageAttrs(0, 1, 25, 80, 25), std::string(80, '3'));
  EXPECT_EQ(PageAttrs(0, 1, 24, 1, 24), "7");
}

TEST(BlocksMonochromeTest, FillsAreMappedAndCopiesAreNot) {
  StartScreenMachine({.VideoMode = 7});
  AllocatePages(2);
  FillBlock(1, 1, 2, 1, 1, 1, 'f');
  // The source cell is written directly, because FillBlock would map its attribute. The copy must
  // then carry the 1 over as it is, while the same 1 given to FillBlock above shows as 6.
  PageTable[2]->Cells[0] = 'c';
  PageTable[2]->Cells[1] = 1;
  CopyBlock(1, 1, 1, 1, 1, 2, 2, 1);
  FillBlanks(3, 1, 3, 1, 1, 4, 'b');
  SetBlockAttr(4, 1, 4, 1, 1, 5);
  EXPECT_EQ(PageText(1, 1, 1, 4, 2), "ffb.\nc...");
  EXPECT_EQ(PageAttrs(1, 1, 1, 4, 2), "66EF\n1000");
}

TEST_F(BlocksTest, CopyBlockFromTheDisplay) {
  FillBlock(1, 1, 80, 25, 0, 3, 'd');
  WriteText(26, 6, 4, 0, "corner");
  ClearPage(1);
  CopyBlock(26, 6, 51, 19, 26, 6, 0, 1);
  EXPECT_EQ(PageText(1, 25, 5, 52, 5), std::string(28, '.'));
  EXPECT_EQ(PageText(1, 25, 6, 32, 6), ".cornerd");
  EXPECT_EQ(PageAttrs(1, 25, 6, 32, 6), "04444443");
  EXPECT_EQ(PageText(1, 50, 19, 52, 20), "dd.\n...");

  ClearPage(1);
  CopyBlock(26, 6, 51, 19, 1, 1, 0, 1);
  EXPECT_EQ(PageText(1, 1, 1, 7, 1), "corner" + std::string("d"));
  EXPECT_EQ(PageText(1, 26, 14, 27, 15), "d.\n..");
}

TEST_F(BlocksTest, CopyBlockWithinOneRowShifts) {
  WriteText(1, 1, 7, 1, "ABCDEF");
  // Source columns 1 to 6 overlap destination columns 3 to 8. Copying cell by cell from the left
  // would read cells already overwritten and give "ABABABABx"; collecting the moves first keeps C
  // to F.
  CopyBlock(1, 1, 6, 1, 3, 1, 1, 1);
  EXPECT_EQ(PageText(1, 1, 1, 9, 1), "ABABCDEFx");
  CopyBlock(3, 1, 8, 1, 1, 1, 1, 1);
  EXPECT_EQ(PageText(1, 1, 1, 9, 1), "ABCDEFEFx");
}

TEST_F(BlocksTest, CopyBlockDownOverItselfKeepsTheSource) {
  WriteText(1, 1, 7, 1, "AAA");
  WriteText(1, 2, 7, 1, "BBB");
  WriteText(1, 3, 7, 1, "CCC");
  // Rows 1 to 3 move to rows 2 to 4; writing each row before reading the next would repeat "AAA"
  // all the way down.
  CopyBlock(1, 1, 3, 3, 1, 2, 1, 1);
  EXPECT_EQ(PageText(1, 1, 1, 3, 4), "AAA\nAAA\nBBB\nCCC");
}

TEST_F(BlocksTest, WritesThatPointOffThePageAreDropped) {
  FillBlock(79, 25, 85, 27, 1, 3, 'o');
  // Of destination columns 75 to 84 and rows 24 to 26, just 75 to 80 in rows 24 and 25 are on the
  // page. The copied 'x' cells cover the two 'o' cells that the fill left at columns 79 and 80.
  CopyBlock(1, 1, 10, 3, 75, 24, 1, 1);
  EXPECT_EQ(PageTable[1]->SavedCol, kFreshCursorField);
  EXPECT_EQ(PageTable[1]->SavedRow, kFreshCursorField);
  EXPECT_EQ(PageTable[1]->Spare[0], 0);
  EXPECT_EQ(PageText(1, 78, 25, 80, 25), "xxx");
}

}  // namespace
