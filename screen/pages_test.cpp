// Tests of screen pages and styled text: the page test and its error box, whole-page copies,
// allocation short of memory, the colour map, and the three text writers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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

// Runs the page and text functions on a machine set up anew by StartScreenMachine, then reads the
// cells back as text and checks the side effects: bell count, queued keys, saved cursor fields and
// the continuation position in LastCol and LastRow. A failed CheckPage reads a key, so the tests
// that expect the error box push one beforehand. The fixture allocates pages 1-8, which makes page
// 9 the usual unallocated page. Tests that need another video mode, cursor or amount of memory
// start the machine themselves.
constexpr std::uint8_t kEnterScan = 28;
int HookCalls = 0;  // calls of the missing-file hook the tests install

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

class PagesTest : public testing::Test {
 protected:
  void SetUp() override {
    StartScreenMachine();
    AllocatePages(8);
  }
};

/* === CheckPage and the error box === */

TEST_F(PagesTest, CheckPageOfTheDisplayIsSilent) {
  // Page 0 passes although AllocatePages starts at page 1: starting the machine has already bound
  // the display to it.
  EXPECT_TRUE(CheckPage(0));
  EXPECT_TRUE(CheckPage(8));
  EXPECT_EQ(BellCount(), 0);
}

// The box for page 9, with a ring of untouched display cells (blank, attribute 7) around the
// cleared area of columns 18-60, rows 9-13.
std::string BoxForNine() {
  // Columns 18-60 are 43 cells. ClearBlock sets them to character 0, shown as '.', while columns
  // 17 and 61 keep the display's blanks, so a clear that is one column too wide shows up.
  const std::string cleared = " " + std::string(43, '.') + " ";
  return " " + std::string(43, ' ') + " \n" + cleared + "\n" +  //
         " ..┌" + Repeat("─", 37) + "┐.. \n" +
         " ..│ ERROR:  NO ALLOCATED ScA[9] MEMORY..│.. \n" +  //
         " ..└" + Repeat("─", 37) + "┘.. \n" + cleared + "\n" + std::string(45, ' ');
}

// The attributes of row 11 of that picture, for the frame's and " ERROR:"'s attributes.
std::string BoxRowElevenAttrs(char frame, char error) {
  // The parts add up to the 45 columns 17-61: 3 + 1 + 7 + 14 + 5 + 2 + 7 + 2 + 1 + 3. The single
  // '2' is the page number, so this fits one-digit pages. The two zeros before the right side are
  // cleared cells that the message does not reach.
  return "700" + std::string(1, frame) + std::string(7, error) + std::string(14, 'E') +
         std::string(5, 'F') + "2F" + std::string(7, 'E') + "00" + std::string(1, frame) + "007";
}

TEST(ErrorBoxTest, ShowsThePageNumberBeepsAndWaitsForOneKey) {
  struct Case {
    const char* Name;
    std::uint8_t VideoMode;
    char FrameAttr;
    char ErrorAttr;
  };
  const Case cases[] = {
      {"colour", 3, '1', '4'},
      {"monochrome maps blue and red", 7, '6', 'E'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StartScreenMachine({.VideoMode = c.VideoMode});
    AllocatePages(8);
    // The keys must be queued before CheckPage runs, because it reads one before it returns.
    PushKey(kEnterScan, '\r');
    PushKey(kEnterScan, '\r');  // a second key that must stay queued
    EXPECT_FALSE(CheckPage(9));
    EXPECT_EQ(PageText(0, 17, 8, 61, 14), BoxForNine());
    // On monochrome the styled text's attribute 1 turns into 6 and 4 into 14, while 2, 14 and 15
    // have no replacement and look the same in both cases.
    EXPECT_EQ(PageAttrs(0, 17, 11, 61, 11), BoxRowElevenAttrs(c.FrameAttr, c.ErrorAttr));
    EXPECT_EQ(PageAttrs(0, 17, 10, 61, 10), "700" + std::string(39, c.FrameAttr) + "007");
    EXPECT_EQ(BellCount(), 1);
    EXPECT_EQ(QueuedKeys(), 1u);
    EXPECT_EQ(LastKeyCode, kEnter);
    // The bottom edge is the last piece written: it starts at column 20 and shows 39 characters,
    // so the position ends at 20 + 39 = 59 in row 12.
    EXPECT_EQ(LastCol, 59);
    EXPECT_EQ(LastRow, 12);
  }
}

TEST_F(PagesTest, PageNumbersBeyondTheTableAreNotAllocated) {
  // The table holds pages 0-17, so 18 is the first number past it and 255 the largest a page
  // number can be. CheckPage compares the number with kPageCount before it looks into PageTable.
  for (int page : {18, 200, 255}) {
    SCOPED_TRACE(page);
    PushKey(kEnterScan, '\r');
    EXPECT_FALSE(CheckPage(static_cast<std::uint8_t>(page)));
    std::string shown = PageText(0, 20, 11, 58, 11);
    EXPECT_NE(shown.find("ScA[" + std::to_string(page) + "] MEMORY"), std::string::npos) << shown;
  }
}

// Each operation on an unallocated page shows the box and changes nothing else: the display is
// exactly what CheckPage alone leaves, page 1 keeps its cells, and the text writers' position
// stays where the box left it.
TEST(UnallocatedPageTest, EveryOperationOnlyShowsTheBox) {
  struct Case {
    const char* Name;
    std::function<void()> Call;
  };
  const Case cases[] = {
      {"CopyPage from it (destination not tested)", [] { CopyPage(9, 1); }},
      {"CopyPage to it", [] { CopyPage(1, 9); }},
      {"ClearPage", [] { ClearPage(9); }},
      {"RemapPage", [] { RemapPage(9); }},
      {"WriteStyled", [] { WriteStyled(1, 1, 9, "\x03X"); }},
      {"WriteText", [] { WriteText(1, 1, 3, 9, "X"); }},
      {"WriteNumber", [] { WriteNumber(1, 1, 3, 9, 7); }},
      {"DrawBox", [] { DrawBox(1, 1, 5, 5, 9, 3); }},
      {"ClearBlock", [] { ClearBlock(1, 1, 5, 5, 9); }},
      {"FillBlock", [] { FillBlock(1, 1, 5, 5, 9, 3, 'x'); }},
      {"FillBlanks", [] { FillBlanks(1, 1, 5, 5, 9, 3, 'x'); }},
      {"SetBlockAttr", [] { SetBlockAttr(1, 1, 5, 5, 9, 3); }},
      {"CopyBlock from it (destination not tested)", [] { CopyBlock(1, 1, 5, 5, 1, 1, 9, 1); }},
      {"CopyBlock to it", [] { CopyBlock(1, 1, 5, 5, 1, 1, 1, 9); }},
      {"LoadScreen", [] { LoadScreen("NOWHERE.065", 9); }},
  };
  // Runs before each call so that bell count, display and position start out equal. "user" stands
  // in row 1, outside the box's area, and leaves the position at column 5, row 1; the 59 and 12
  // expected later can thus come only from the box.
  auto prepare = [&] {
    StartScreenMachine();
    AllocatePages(8);
    FillBlock(1, 1, 80, 25, 1, 2, 'p');
    WriteText(1, 1, 7, 0, "user");
    // Counts its calls, so that a LoadScreen that looks for its file before testing the page is
    // noticed. It also sets HookName to kGiveUpName.
    MissingFileHook = [] {
      ++HookCalls;
      HookName = kGiveUpName;
    };
    PushKey(kEnterScan, '\r');
  };
  prepare();
  CheckPage(9);
  // The reference picture: what the display holds after a bare CheckPage(9). An operation that
  // draws anything more on the display differs from it.
  const std::string boxOnly = PageText(0) + PageAttrs(0);
  HookCalls = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    prepare();
    // Taken after prepare and before the call, since several cases name page 1 as the other page
    // of a copy and must leave it as it was.
    const std::string pageOne = PageText(1) + PageAttrs(1);
    c.Call();
    EXPECT_EQ(BellCount(), 1);
    EXPECT_EQ(PageText(0) + PageAttrs(0), boxOnly);
    EXPECT_EQ(PageText(1) + PageAttrs(1), pageOne);
    // A writer that went on after the failed page test would move this: WriteText at column 1, row
    // 1 with "X" would leave 2 and 1.
    EXPECT_EQ(LastCol, 59);
    EXPECT_EQ(LastRow, 12);
  }
  EXPECT_EQ(HookCalls, 0);
}

/* === CopyPage and ClearPage === */

TEST(CopyPageTest, FromTheDisplayCapturesItsCursor) {
  StartScreenMachine({.CursorColumn = 9, .CursorRow = 4});
  AllocatePages(8);
  WriteText(1, 1, 0x1F, 0, "user screen");
  CopyPage(0, 8);
  EXPECT_EQ(PageText(8), PageText(0));
  EXPECT_EQ(PageAttrs(8), PageAttrs(0));
  // The hardware cursor counts from 0 and the saved fields from 1, so column 9, row 4 is stored as
  // 10 and 5.
  EXPECT_EQ(PageTable[8]->SavedCol, 10);
  EXPECT_EQ(PageTable[8]->SavedRow, 5);
  // Page 0 holds the same values because CopyPage first calls SaveCursor, which stores the
  // position there, and then copies the fields on to the destination.
  EXPECT_EQ(PageTable[0]->SavedCol, 10);
  EXPECT_EQ(PageTable[0]->SavedRow, 5);
}

TEST(CopyPageTest, ToTheDisplayCarriesTheSavedCursorButLeavesTheHardwareCursor) {
  StartScreenMachine({.CursorColumn = 9, .CursorRow = 4});
  AllocatePages(8);
  WriteText(1, 1, 3, 6, "page six");
  CopyPage(6, 0);
  // The two dots are zero cells of page 6: the copy replaces the whole display, its blanks
  // included.
  EXPECT_EQ(PageText(0, 1, 1, 10, 1), "page six..");
  EXPECT_EQ(PageTable[0]->SavedCol, kFreshCursorField);
  EXPECT_EQ(PageTable[0]->SavedRow, kFreshCursorField);
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  // Copying to page 0 changes the saved fields alone, so the cursor is still at the zero-based
  // position the machine was started with.
  GetCursorPosition(0, column, row);
  EXPECT_EQ(column, 9);
  EXPECT_EQ(row, 4);
}

TEST_F(PagesTest, CopyBetweenOffScreenPagesMovesCellsOnly) {
  WriteText(1, 1, 3, 3, "three");
  PageTable[3]->SavedCol = 1;
  PageTable[3]->SavedRow = 2;
  // The two pages get different values, so a copy of the cursor fields would be seen. CopyPage
  // moves them only when one of the two pages is page 0.
  PageTable[5]->SavedCol = 7;
  PageTable[5]->SavedRow = 8;
  CopyPage(3, 5);
  EXPECT_EQ(PageText(5, 1, 1, 6, 1), "three.");
  EXPECT_EQ(PageTable[5]->SavedCol, 7);
  EXPECT_EQ(PageTable[5]->SavedRow, 8);
}

TEST_F(PagesTest, ClearPageKeepsTheCursorFields) {
  FillBlock(1, 1, 80, 25, 4, 0x1F, 'x');
  // One field is set and the other left at its fresh value; both must survive, because ClearPage
  // zeroes no more than the cell bytes.
  PageTable[4]->SavedCol = 12;
  ClearPage(4);
  EXPECT_EQ(PageText(4), Repeat(std::string(80, '.') + "\n", 24) + std::string(80, '.'));
  EXPECT_EQ(PageAttrs(4), Repeat(std::string(80, '0') + "\n", 24) + std::string(80, '0'));
  EXPECT_EQ(PageTable[4]->SavedCol, 12);
  EXPECT_EQ(PageTable[4]->SavedRow, kFreshCursorField);
}

/* === AllocatePages === */

TEST(AllocatePagesTest, ThresholdsDecideHowManyPagesThereAre) {
  // A page is taken while at least 8192 bytes are free, and each one uses up kPage. With 8192 + 3
  // * kPage, the fourth page still finds exactly 8192 and is taken, and the fifth finds too
  // little. One byte less than 8192 + 7 * kPage leaves 8191 for the eighth, so there are seven.
  constexpr std::size_t kPage = kPageRecordBytes;
  struct Case {
    const char* Name;
    std::size_t FreeMemory;
    std::uint8_t N;
    int Allocated;     // pages 1..Allocated exist afterwards
    // AllocatePages ends the program with code 0 when page n itself is missing after the loop. For
    // n = 0 that test is of the display, which passes.
    int ExitCode;      // -1: AllocatePages returned
    bool Box;          // the error box for page n was shown
    bool SingleFrame;  // "S" is the frame set afterwards
  };
  const Case cases[] = {
      {"below 4096 at start: nothing, silently", 4095, 8, 0, -1, false, false},
      {"4096 at start but below 8192", 4096, 8, 0, 0, true, true},
      {"room for four of eight", 8192 + 3 * kPage, 8, 4, 0, true, true},
      {"just short of the eighth", 8192 + 7 * kPage - 1, 8, 7, 0, true, true},
      {"room for all eight", 8192 + 7 * kPage, 8, 8, -1, false, true},
      {"none asked for", 1 << 20, 0, 0, -1, false, true},
      {"all seventeen", 1 << 20, 17, 17, -1, false, true},
      {"eighteen is beyond the table", 1 << 20, 18, 17, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StartScreenMachine();
    // Starting from "D" makes it visible whether AllocatePages got as far as choosing "S": below
    // 4096 bytes it returns before that, and the double set stays.
    SetFrame("D");
    SetFreeMemory(c.FreeMemory);
    PushKey(kEnterScan, '\r');
    EXPECT_EQ(ExitCodeOf([&] { AllocatePages(c.N); }), c.ExitCode);
    for (int page = 1; page < kPageCount; ++page) {
      EXPECT_EQ(PageTable[page] != nullptr, page <= c.Allocated) << "page " << page;
    }
    EXPECT_EQ(BellCount(), c.Box ? 1 : 0);
    if (c.Box) {
      std::string shown = PageText(0, 20, 11, 58, 11);
      EXPECT_NE(shown.find("ScA[" + std::to_string(c.N) + "]"), std::string::npos) << shown;
    }
    // A two-by-two box consists of its corners alone, and the top-left one tells the sets apart.
    // It is drawn after the error box has been read.
    DrawBox(1, 1, 2, 2, 0, 7);
    EXPECT_EQ(PageText(0, 1, 1, 1, 1), c.SingleFrame ? "┌" : "╔");
  }
}

TEST_F(PagesTest, AFreshPageIsZeroWithCursorFields3338) {
  for (int page = 1; page <= 8; ++page) {
    SCOPED_TRACE(page);
    const ScreenPage& fresh = *PageTable[page];
    // The number is written out rather than taken from kFreshCursorField, so a change of that
    // constant fails here.
    EXPECT_EQ(fresh.SavedCol, 3338);
    EXPECT_EQ(fresh.SavedRow, 3338);
    std::vector<std::uint8_t> zeros(kPageCellBytes, 0);
    // AllocatePages sets nothing but the two cursor fields, so the zeros rely on AllocateBlock
    // handing out zeroed memory.
    EXPECT_EQ(std::memcmp(fresh.Cells, zeros.data(), kPageCellBytes), 0);
    EXPECT_EQ(std::memcmp(fresh.Spare, zeros.data(), sizeof fresh.Spare), 0);
  }
}

/* === Colour map === */

TEST(ColourMapTest, MonochromeChangesFourColoursOnly) {
  for (std::uint8_t mode : {3, 7}) {
    SCOPED_TRACE(mode == 7 ? "monochrome" : "colour");
    StartScreenMachine({.VideoMode = mode});
    // The map goes by the whole byte, not by its colour halves: 1 changes to 6, but 0x11 stays
    // 0x11.
    for (int value = 0; value < 256; ++value) {
      std::uint8_t attribute = static_cast<std::uint8_t>(value);
      MapColour(attribute);
      int expected = value;
      if (mode == 7 && value == 1) expected = 6;
      if (mode == 7 && (value == 4 || value == 9)) expected = 14;
      if (mode == 7 && value == 5) expected = 15;
      EXPECT_EQ(attribute, expected) << "attribute " << value;
    }
  }
}

TEST(ColourMapTest, RemapPageChangesAttributesOnly) {
  StartScreenMachine({.VideoMode = 7});
  AllocatePages(1);
  // The four colours that change, then 0, a value above 15 and an unmapped colour. The expected
  // text has an eighth digit for the untouched cell after them.
  const std::uint8_t attrs[] = {1, 4, 5, 9, 0, 0x1F, 2};
  for (int i = 0; i < 7; ++i) {
    PageTable[1]->Cells[2 * i] = static_cast<std::uint8_t>('a' + i);
    PageTable[1]->Cells[2 * i + 1] = attrs[i];
  }
  RemapPage(1);
  EXPECT_EQ(PageText(1, 1, 1, 8, 1), "abcdefg.");
  EXPECT_EQ(PageAttrs(1, 1, 1, 8, 1, {{0x1F, 'w'}}), "6EFE0w20");
  EXPECT_EQ(PageTable[1]->SavedCol, kFreshCursorField);
}

/* === WriteStyled === */

TEST_F(PagesTest, WriteStyledCentresOnTheShownBytes) {
  struct Case {
    const char* Name;
    std::string Text;
    int StartColumn;
    char First;  // the first character shown; 0 for none
    int LastCol;
  };
  // The start is 40 minus half the shown count, at least 1: five bytes give 40 - 2 = 38 and end at
  // 43. For 90 bytes the count is capped at 80, which gives 1, yet WriteStyled still writes all
  // 90, so the position ends at 91.
  const Case cases[] = {
      {"HELLO in yellow", "\x0EHELLO", 38, 'H', 43},
      {"attribute bytes do not count",
       "\x0E"
       "AB\x0F"
       "CDE",
       38, 'A', 43},
      {"80 shown bytes start at column 1", std::string(80, 'x'), 1, 'x', 81},
      {"more than 80 are capped", std::string(90, 'x'), 1, 'x', 91},
      {"79 shown bytes", std::string(79, 'x'), 1, 'x', 80},
      {"an empty text writes nothing", "", 40, 0, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearPage(1);
    WriteStyled(81, 5, 1, c.Text);
    EXPECT_EQ(LastCol, c.LastCol);
    EXPECT_EQ(LastRow, 5);
    EXPECT_EQ(CellChar(1, c.StartColumn, 5), c.First);
    // Column 0 does not exist; for a start at column 1 CellChar would read the last cell of the
    // row above.
    if (c.StartColumn > 1) {
      EXPECT_EQ(CellChar(1, c.StartColumn - 1, 5), 0);
    }
  }
  ClearPage(1);
  WriteStyled(81, 5, 1, "\x0EHELLO");
  EXPECT_EQ(PageText(1, 36, 5, 44, 5), "..HELLO..");
  EXPECT_EQ(PageAttrs(1, 36, 5, 44, 5), "00EEEEE00");
}

TEST_F(PagesTest, WriteStyledLineBreaksReturnToTheStartColumn) {
  // The literal is split because a hex escape takes in all hex digits that follow: "\x03AB" would
  // be a single escape. \x12 is 18, the line break.
  WriteStyled(10, 5, 1,
              "\x03"
              "AB\x12"
              "CD");
  EXPECT_EQ(PageText(1, 9, 5, 12, 6), ".AB.\n.CD.");
  EXPECT_EQ(PageAttrs(1, 9, 5, 12, 6), "0330\n0330");
  EXPECT_EQ(LastCol, 12);
  EXPECT_EQ(LastRow, 6);

  // Centred as a whole: both lines start at the same column (5 shown bytes, break included).
  WriteStyled(81, 10, 1,
              "\x02"
              "ABC\x12"
              "D");
  EXPECT_EQ(PageText(1, 37, 10, 41, 11), ".ABC.\n.D...");
}

TEST_F(PagesTest, WriteStyledShowsTildeAsApostrophe) {
  WriteStyled(1, 1, 1, "\x0FIT~S");
  EXPECT_EQ(PageText(1, 1, 1, 5, 1), "IT'S.");
}

TEST_F(PagesTest, WriteStyledLeadingCharactersTakeTheStartCellsAttribute) {
  FillBlock(10, 5, 10, 5, 1, 0x1F, 'o');
  FillBlock(11, 5, 11, 5, 1, 0x42, 'o');
  // The attribute is read once, from the start cell. "X" therefore gets 0x1F from column 10 and
  // not the 0x42 its own cell held, and \x04 applies from "Y" on.
  WriteStyled(10, 5, 1, " X\x04Y");
  EXPECT_EQ(PageText(1, 10, 5, 12, 5), " XY");
  EXPECT_EQ(PageAttrs(1, 10, 5, 12, 5, {{0x1F, 'w'}}), "ww4");
}

// Texts that break the two rules of styled text: every byte keeps its meaning where it stands.
TEST_F(PagesTest, WriteStyledMalformedTexts) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Picture;  // columns 1-4, rows 1-3
    std::string Attrs;
    int LastCol;
    int LastRow;
  };
  const Case cases[] = {
      {"two attribute bytes: the second wins",
       "\x03\x04"
       "A",
       "A...\n....\n....", "4000\n0000\n0000", 2, 1},
      {"attribute byte before a break carries over",
       "A\x05\x12"
       "B",
       "A...\nB...\n....", "0000\n5000\n0000", 2, 2},
      {"two breaks leave an empty row",
       "\x02"
       "A\x12\x12"
       "B",
       "A...\n....\nB...", "2000\n0000\n2000", 2, 3},
      {"ending in an attribute byte",
       "\x02"
       "AB\x06",
       "AB..\n....\n....", "2200\n0000\n0000", 3, 1},
      {"ending in a break",
       "\x02"
       "AB\x12",
       "AB..\n....\n....", "2200\n0000\n0000", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Zeroed cells give the text a start attribute of 0, which is what an "A" ahead of any
    // attribute byte shows.
    ClearPage(1);
    WriteStyled(1, 1, 1, c.Text);
    EXPECT_EQ(PageText(1, 1, 1, 4, 3), c.Picture);
    EXPECT_EQ(PageAttrs(1, 1, 1, 4, 3), c.Attrs);
    // A break sets the count of shown characters back to 0, so a text that ends in one leaves the
    // position at the start column of the next row.
    EXPECT_EQ(LastCol, c.LastCol);
    EXPECT_EQ(LastRow, c.LastRow);
  }
}

TEST_F(PagesTest, WriteStyledRunsOnIntoTheNextRowButNeverOffThePage) {
  // Cells are addressed consecutively, so column 81 of row 3 is column 1 of row 4. The position
  // does not wrap with them: it ends at 79 + 4 = 83, still in row 3.
  WriteStyled(79, 3, 1,
              "\x02"
              "ABCD");
  EXPECT_EQ(PageText(1, 79, 3, 80, 3), "AB");
  EXPECT_EQ(PageText(1, 1, 4, 3, 4), "CD.");
  EXPECT_EQ(LastCol, 83);

  // Here column 81 of row 25 would be cell 2000, counted from 0, the first one past the page.
  // PutCell drops "CD" and, after the break, "EF" in row 26.
  WriteStyled(79, 25, 1,
              "\x02"
              "ABCD\x12"
              "EF");
  EXPECT_EQ(PageText(1, 79, 25, 80, 25), "AB");
  // The record's other fields must still hold their fresh values, which shows that no dropped
  // character landed in them. LastRow counts the break all the same and reaches 26.
  EXPECT_EQ(PageTable[1]->SavedCol, kFreshCursorField);
  EXPECT_EQ(PageTable[1]->SavedRow, kFreshCursorField);
  EXPECT_EQ(PageTable[1]->Spare[0], 0);
  EXPECT_EQ(LastRow, 26);
}

/* === WriteText and WriteNumber === */

TEST_F(PagesTest, WriteTextStopsAtColumn80) {
  WriteText(79, 2, 3, 1, "ABCD");
  EXPECT_EQ(PageText(1, 78, 2, 80, 2), ".AB");
  EXPECT_EQ(PageText(1, 1, 3, 2, 3), "..");
  EXPECT_EQ(LastCol, 81);
  EXPECT_EQ(LastRow, 2);
  // Column 0 continues at LastCol, which is 81, so the write stops before its first character. The
  // text is not centred either, since that test looks at the column passed in, before the 0 is
  // replaced.
  WriteText(0, 0, 3, 1, "X");
  EXPECT_EQ(PageText(1, 1, 3, 2, 3), "..");
  EXPECT_EQ(LastCol, 81);
}

TEST_F(PagesTest, WriteTextCentresOnItsLength) {
  struct Case {
    const char* Name;
    std::string Text;
    int StartColumn;
  };
  // The last characters differ from the rest: with 81 characters the first "z" falls on column 80
  // and the second is cut.
  const Case cases[] = {
      {"HELLO", "HELLO", 38},
      {"80 characters", std::string(79, 'a') + "z", 1},
      {"81 characters", std::string(79, 'a') + "zz", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearPage(1);
    WriteText(81, 7, 2, 1, c.Text);
    EXPECT_EQ(CellChar(1, c.StartColumn, 7), c.Text[0]);
    if (c.StartColumn > 1) {
      EXPECT_EQ(CellChar(1, c.StartColumn - 1, 7), 0);
    }
    EXPECT_EQ(CellChar(1, 1, 8), 0);  // nothing spills into the next row
  }
}

TEST(WriteTextTest, AttributeIsMappedOnMonochrome) {
  StartScreenMachine({.VideoMode = 7});
  AllocatePages(1);
  WriteText(1, 1, 1, 1, "a");
  WriteNumber(2, 1, 4, 1, 5);
  EXPECT_EQ(PageAttrs(1, 1, 1, 3, 1), "6E0");
}

TEST_F(PagesTest, WriteNumberWritesTheDecimalForm) {
  struct Case {
    const char* Name;
    std::int32_t Value;
    std::string Shown;
  };
  // The smallest value is written as a subtraction because 2147483648 does not fit an int, so
  // negating it would not give an int constant.
  const Case cases[] = {
      {"negative", -5, "-5"},
      {"zero", 0, "0"},
      {"largest", 2147483647, "2147483647"},
      {"smallest", -2147483647 - 1, "-2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearPage(1);
    WriteNumber(3, 4, 2, 1, c.Value);
    // One column more than the number's length is read, so a stray character after the last digit
    // would show.
    EXPECT_EQ(PageText(1, 3, 4, 3 + static_cast<int>(c.Shown.size()), 4), c.Shown + ".");
    EXPECT_EQ(LastCol, 3 + static_cast<int>(c.Shown.size()));
  }
  // Not centred: a column above 80 leaves nothing to write.
  ClearPage(1);
  WriteNumber(81, 4, 2, 1, 12);
  EXPECT_EQ(PageText(1, 1, 4, 80, 5), std::string(80, '.') + "\n" + std::string(80, '.'));
  EXPECT_EQ(LastCol, 81);
  EXPECT_EQ(LastRow, 4);
}

TEST_F(PagesTest, TheWritersContinueWhereAnyOfThemEnded) {
  // Each writer starts where the one before stopped: "AB" fills columns 5-6, "CD" 7-8, "42" 9-10
  // and "E" 11. The break returns to the start column of its own call, 11, so "F" stands there in
  // row 4 and "G" follows at 12.
  WriteText(5, 3, 7, 1, "AB");
  WriteStyled(0, 0, 1,
              "\x0E"
              "CD");
  WriteNumber(0, 0, 2, 1, 42);
  WriteStyled(0, 0, 1,
              "\x0F"
              "E\x12"
              "F");
  WriteText(0, 0, 3, 1, "G");
  EXPECT_EQ(PageText(1, 4, 3, 13, 4), ".ABCD42E..\n.......FG.");
  EXPECT_EQ(PageAttrs(1, 4, 3, 13, 3), "077EE22F00");
  EXPECT_EQ(LastCol, 13);
  EXPECT_EQ(LastRow, 4);
}

TEST(ContinuationTest, BeforeAnyWriteItIsTheTopLeftCorner) {
  StartScreenMachine();
  AllocatePages(1);
  // No explicit position has been given yet, so this depends on LastCol and LastRow both starting
  // at 1.
  WriteText(0, 0, 2, 1, "ab");
  EXPECT_EQ(PageText(1, 1, 1, 3, 1), "ab.");
}

}  // namespace
