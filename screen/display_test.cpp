// Tests of the display's start-up and restoration: "VEC", the cursor and border operations, and
// RestoreAtExit running once, first, on every way the program ends.
#include <gtest/gtest.h>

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

// Shared by the whole test program, so the tests that compare it empty it before the start.
// Comparing it with a one-element vector checks both what the handler saw and that it ran just
// once.
std::vector<std::string> EndLog;          // what the earlier exit handler saw, in order
ExitHandler HeadBeforeEarlier = nullptr;  // the chain the earlier handler puts back

// An exit handler installed before the library's: notes whether the display was already given
// back (console output switched to the BIOS is the first thing RestoreDisplayState does).
void EarlierHandler() {
  // Takes itself out of the chain before doing its work, the same order RestoreAtExit keeps with
  // PreviousExitHandler.
  SetExitHandler(HeadBeforeEarlier);
  EndLog.push_back(BiosOutputInUse() ? "earlier, after the restore" : "earlier, no restore");
}

// Has to run before the library starts: ReadVecSetting takes the chain's head at that moment as
// PreviousExitHandler, which puts RestoreAtExit in front of this handler.
void InstallEarlierHandler() {
  HeadBeforeEarlier = GetExitHandler();
  SetExitHandler(EarlierHandler);
}

std::uint8_t CursorColumn(std::uint8_t page) {
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  GetCursorPosition(page, column, row);
  return column;
}

std::uint8_t CursorRow(std::uint8_t page) {
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  GetCursorPosition(page, column, row);
  return row;
}

/* === "VEC" === */

TEST(VecTest, SaveAnywhereAndTheBorderNumber) {
  // ReadVecSetting cuts "VEC" to 8 characters, erases the first four when SAVE occurs in them, and
  // reads the rest as a number. So "SAVE 120X" becomes " 120" and gives 120, while "XSAVE2" loses
  // "XSAV" and leaves "E2", which is no decimal number and gives 0. The result is cut to a byte:
  // 300 gives 44, -1 gives 255 and -$10 gives 240.
  struct Case {
    const char* Name;
    const char* Vec;  // nullptr: unset
    bool Saves;
    int Border;  // the border colour at exit (0 also when nothing is restored)
  };
  const Case cases[] = {
      {"unset", nullptr, false, 0},
      {"empty", "", false, 0},
      {"SAVE", "SAVE", true, 0},
      {"SAVE1", "SAVE1", true, 1},
      {"blanks before the number are skipped", "SAVE 12", true, 12},
      {"hex", "SAVE$0F", true, 15},
      {"hex in lower case", "SAVE$0f", true, 15},
      {"low 8 bits", "SAVE300", true, 44},
      {"only 8 characters count", "SAVE 120X", true, 120},
      {"SAVE after the start: the first four go", "1SAVE", true, 0},
      {"XSAVE2 leaves E2", "XSAVE2", true, 0},
      {"a number alone saves nothing", "7", false, 0},
      {"a blank after the number", "SAVE7 ", true, 0},
      {"lower-case save", "save", false, 0},
      {"a sign", "SAVE+5", true, 5},
      {"a negative number", "SAVE-1", true, 255},
      {"a sign and hex", "SAVE-$10", true, 240},
      {"a dollar without digits", "SAVE$", true, 0},
      {"a sign without digits", "SAVE-", true, 0},
      {"hex digits without a dollar", "SAVE0F", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryPlatformSetup setup;
    if (c.Vec != nullptr) setup.Environment["VEC"] = c.Vec;
    StartScreenMachine(setup);
    EXPECT_EQ(GetExitHandler() == RestoreAtExit, c.Saves);
    // The number from "VEC" must not show yet: start-up sets border 0, and BorderColour is applied
    // by RestoreDisplayState at the end.
    EXPECT_EQ(ShownBorderColour(), 0);
    EXPECT_EQ(ExitCodeOf([] { EndProgram(0); }), 0);
    // RestoreDisplayState calls UseBiosOutput, so this flag tells whether the restoration ran,
    // even in the cases whose border stays 0.
    EXPECT_EQ(BiosOutputInUse(), c.Saves);
    EXPECT_EQ(ShownBorderColour(), c.Border);
  }
}

TEST(StartTest, PageZeroIsTheDisplayAndTheBorderIsBlack) {
  // Border 9 is set before the library starts, so the 0 expected below must come from
  // InitScreenLibrary and not from a fresh machine.
  StartScreenMachine({}, [] { SetBorderColour(9); });
  EXPECT_EQ(PageTable[0], reinterpret_cast<ScreenPage*>(DisplayMemory()));
  for (int page = 1; page < kPageCount; ++page) EXPECT_EQ(PageTable[page], nullptr);
  EXPECT_EQ(ShownBorderColour(), 0);
  EXPECT_EQ(MissingFileHook, nullptr);
  // Page 0 is the display memory itself, so the text shows without a copy: the character in the
  // cell's first byte, the attribute in its second.
  WriteText(1, 1, 0x1F, 0, "on screen");
  EXPECT_EQ(SnapshotDisplay()[0], 'o');
  EXPECT_EQ(SnapshotDisplay()[1], 0x1F);
}

/* === Cursor and border === */

TEST(CursorTest, SetCursorTakesTheLowBytesLessOneOne) {
  struct Case {
    const char* Name;
    std::uint16_t Column;
    std::uint16_t Row;
    int BiosColumn;
    int BiosRow;
  };
  // Row and column are joined into one 16-bit value before 0101h is taken off. Column 0, row 5 is
  // 0500h, which becomes 03FFh: column 255, row 3. Row 0 with column 10 is 000Ah, which wraps to
  // FF09h: column 9, row 255.
  const Case cases[] = {
      {"top left", 1, 1, 0, 0},
      {"middle", 10, 5, 9, 4},
      {"bottom right", 80, 25, 79, 24},
      {"row 0 lands on row 255", 10, 0, 9, 255},
      {"column 0 borrows a row", 0, 5, 255, 3},
      {"only the low bytes count", 0x10A, 0x205, 9, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StartScreenMachine();
    SetCursor(c.Column, c.Row);
    EXPECT_EQ(CursorColumn(0), c.BiosColumn);
    EXPECT_EQ(CursorRow(0), c.BiosRow);
  }
}

TEST(CursorTest, SetCursorUsesTheActivePage) {
  StartScreenMachine();
  SelectActivePage(2);
  SetCursor(10, 5);
  EXPECT_EQ(CursorColumn(2), 9);
  EXPECT_EQ(CursorColumn(0), 0);
}

TEST(CursorTest, RestoreCursorPutsBackWhatSaveCursorRead) {
  // The machine's cursor is 0-based and the saved one 1-based, so 19 and 9 are kept as 20 and 10.
  StartScreenMachine({.CursorColumn = 19, .CursorRow = 9});
  SaveCursor();
  EXPECT_EQ(PageTable[0]->SavedCol, 20);
  EXPECT_EQ(PageTable[0]->SavedRow, 10);
  SetCursor(1, 1);
  RestoreCursor(0);
  EXPECT_EQ(CursorColumn(0), 19);
  EXPECT_EQ(CursorRow(0), 9);
  // The offset RestoreAtExit uses: saved row 10 less 1 is row 9, which is 8 when counted from 0.
  RestoreCursor(-1);
  EXPECT_EQ(CursorRow(0), 8);
}

TEST(BorderTest, SetBorderSetsTheDisplaysBorder) {
  StartScreenMachine();
  SetBorder(5);
  EXPECT_EQ(ShownBorderColour(), 5);
}

/* === RestoreAtExit === */

// The user's display before the program: text at row 5, cursor at column 10, row 5, cursor
// shape 11-12, active page 2.
class RestoreTest : public testing::Test {
 protected:
  void StartWith(const char* vec, std::uint8_t videoMode = 3) {
    EndLog.clear();
    MemoryPlatformSetup setup{.VideoMode = videoMode,
                              .CursorColumn = 9,
                              .CursorRow = 4,
                              .CursorStartLine = 11,
                              .CursorEndLine = 12};
    setup.Environment["VEC"] = vec;
    // The user's screen, active page and exit handler must be in place before the library starts,
    // because start-up is when SavedDisplay, SavedScreen and the chain's head are recorded.
    StartScreenMachine(setup, [] {
      WriteUserScreen();
      SelectActivePage(2);
      InstallEarlierHandler();
    });
    // Characters and attributes are kept in one string, built exactly as Shown builds its own, so
    // a single comparison covers both.
    UserScreen = PageText(0) + PageAttrs(0, 1, 1, 80, 25, {{0x1F, 'w'}});
  }
  // What the program does to the display while it runs.
  static void RunProgram() {
    AllocatePages(2);
    FillBlock(1, 1, 80, 25, 0, 3, 'x');
    HideCursor();
    SetCursor(1, 1);
    SelectActivePage(0);
  }
  static void WriteUserScreen() {
    unsigned char* cells = DisplayMemory();
    const std::string text = "user@host:~$ ls";
    for (std::size_t i = 0; i < text.size(); ++i) {
      PutCell(cells, static_cast<int>(i), 4, static_cast<unsigned char>(text[i]), 0x1F);
    }
  }
  std::string Shown() const { return PageText(0) + PageAttrs(0, 1, 1, 80, 25, {{0x1F, 'w'}}); }
  // The row is one less than the user's because RestoreAtExit ends with RestoreCursor(-1), after
  // RestoreDisplayState has already put the cursor on the user's own row. SetCursor works on the
  // active page, which is page 2 again by then.
  static void ExpectUserDisplayState() {
    std::uint8_t start = 0;
    std::uint8_t end = 0;
    GetCursorShape(start, end);
    EXPECT_EQ(start, 11);
    EXPECT_EQ(end, 12);
    EXPECT_EQ(GetActivePage(), 2);
    EXPECT_EQ(GetConsoleTextAttr(), 0x1F);  // the attribute under the user's cursor
    EXPECT_TRUE(BiosOutputInUse());
    // Column 10, one row above the user's row 5 (0-based 9 and 3), on the active page.
    EXPECT_EQ(CursorColumn(2), 9);
    EXPECT_EQ(CursorRow(2), 3);
  }

  std::string UserScreen;
};

TEST_F(RestoreTest, EveryWayOutRestoresOnceAndFirst) {
  struct Case {
    const char* Name;
    std::function<void()> End;
    int ExitCode;
  };
  const Case cases[] = {
      {"EndProgram", [] { EndProgram(0); }, 0},
      {"a run-time error", [] { RunTimeError(203, "heap overflow"); }, 203},
      {"AllocatePages short of memory",
       [] {
         // Set after RunProgram has allocated its own pages. 5000 bytes hold one 4065-byte page
         // record but not two.
         SetFreeMemory(5000);
         PushKey(28, '\r');
         AllocatePages(8);
       },
       0},
      {"a screen image file that is not found", [] { LoadScreen("NOWHERE.065", 1); }, 0},
      {"the hook answers an empty name",
       [] {
         MissingFileHook = [] { HookName.clear(); };
         LoadScreen("NOWHERE.065", 1);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A border other than 0 is needed here, since start-up itself leaves 0.
    StartWith("SAVE3");
    testing::internal::CaptureStderr();
    int exitCode = ExitCodeOf([&] {
      RunProgram();
      c.End();
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, c.ExitCode);
    EXPECT_EQ(EndLog, std::vector<std::string>{"earlier, after the restore"});
    EXPECT_EQ(Shown(), UserScreen);
    EXPECT_EQ(ShownBorderColour(), 3);
    ExpectUserDisplayState();

    // Once only: a second end (or a stray call) gives nothing back again.
    FillBlock(1, 1, 80, 25, 0, 3, 'x');
    // RestoreAtExitDone is set by now, so neither the direct call nor the second end may bring
    // back the user's screen or border 3.
    SetBorder(0);
    RestoreAtExit();
    EXPECT_EQ(ExitCodeOf([] { EndProgram(0); }), 0);
    EXPECT_EQ(PageText(0, 1, 1, 3, 1), "xxx");
    EXPECT_EQ(ShownBorderColour(), 0);
  }
}

TEST_F(RestoreTest, WithoutSaveNothingIsGivenBack) {
  // The number is still read into BorderColour, but without SAVE no handler is installed to apply
  // it, so the border stays 0.
  StartWith("3");
  EXPECT_EQ(ExitCodeOf([] {
              RunProgram();
              EndProgram(0);
            }),
            0);
  EXPECT_EQ(EndLog, std::vector<std::string>{"earlier, no restore"});
  EXPECT_EQ(PageText(0, 1, 1, 3, 1), "xxx");
  EXPECT_EQ(ShownBorderColour(), 0);
  EXPECT_FALSE(BiosOutputInUse());
}

TEST_F(RestoreTest, BackToMonochromeModeAfterTheProgramChangedIt) {
  // Mode 7 is monochrome. Leaving mode 3 for it makes RestoreDisplayState bind PageTable[0] to the
  // display memory anew, and RestoreAtExit then copies the user's screen through that pointer.
  StartWith("SAVE", 7);
  EXPECT_EQ(ExitCodeOf([] {
              RunProgram();
              SetVideoMode(3);
              EndProgram(0);
            }),
            0);
  EXPECT_EQ(GetVideoMode(), 7);
  EXPECT_EQ(Shown(), UserScreen);
  ExpectUserDisplayState();
}

TEST_F(RestoreTest, NoRoomForTheTemporaryScreenIsHeapOverflow) {
  StartWith("SAVE", 7);
  testing::internal::CaptureStderr();
  int exitCode = ExitCodeOf([] {
    RunProgram();
    SetVideoMode(3);
    // Lowered only after RunProgram, whose AllocatePages needs the heap; 100 bytes then cannot
    // hold the block for the shown screen.
    SetFreeMemory(100);
    EndProgram(0);
  });
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exitCode, 203);
  EXPECT_NE(said.find("run-time error 203"), std::string::npos) << said;
  // The earlier handler still runs because RestoreAtExit puts it back before restoring anything.
  // It notes "after the restore" because UseBiosOutput comes ahead of the failed allocation.
  EXPECT_EQ(EndLog, std::vector<std::string>{"earlier, after the restore"});
}

// The saved row is 1, and RestoreCursor(-1) makes it 0. With column 5 that is 0005h less 0101h, or
// FF04h: column 4, row 255.
TEST_F(RestoreTest, AUserCursorOnRowOneEndsOffTheScreen) {
  EndLog.clear();
  StartScreenMachine({.CursorColumn = 4, .CursorRow = 0, .Environment = {{"VEC", "SAVE"}}});
  EXPECT_EQ(ExitCodeOf([] { EndProgram(0); }), 0);
  EXPECT_EQ(CursorColumn(0), 4);
  EXPECT_EQ(CursorRow(0), 255);
}

TEST(StartHeapTest, ShortHeapAtStartIsHeapOverflow) {
  struct Case {
    const char* Name;
    const char* Vec;
    std::size_t FreeMemory;
    bool Restores;  // RestoreAtExit was installed before the failure and still ran
  };
  // The saved screen takes 4065 bytes, so 4064 is one too few, and 4065 + 79 leaves HookName one
  // short of its 80. ReadVecSetting installs RestoreAtExit before it allocates, so the SAVE cases
  // restore even when that allocation fails.
  const Case cases[] = {
      {"no room for the saved screen", "SAVE", 4064, true},
      {"no room for HookName", "", 79, false},
      {"room for the saved screen but not HookName", "SAVE", 4065 + 79, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testing::internal::CaptureStderr();
    // The start itself ends the program here, so it has to run inside ExitCodeOf.
    int exitCode = ExitCodeOf([&] {
      StartScreenMachine({.FreeMemory = c.FreeMemory, .Environment = {{"VEC", c.Vec}}});
    });
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, 203);
    EXPECT_NE(said.find("run-time error 203"), std::string::npos) << said;
    EXPECT_EQ(BiosOutputInUse(), c.Restores);
  }
}

}  // namespace
