// Tests of the platform's shared code (the machine, files, the exit chain) and of the memory
// back end.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/memory/memory.h"

using namespace platform;

namespace {

/* === Exit chain === */

std::vector<std::string> Calls;  // the handlers in the order they ran
// Each holds the head that a handler replaced; a test fills it from Install before ending the
// program, and the handler puts it back. SetUp does not clear them, so a test that installs a
// chaining handler must assign its variable first. FailingHandler shares PreviousOfSecond.
ExitHandler PreviousOfFirst = nullptr;
ExitHandler PreviousOfSecond = nullptr;

// Two handlers that chain like a real one: put the previous head back, then do their work.
void FirstHandler() {
  SetExitHandler(PreviousOfFirst);
  Calls.push_back("first");
}
void SecondHandler() {
  SetExitHandler(PreviousOfSecond);
  Calls.push_back("second");
}
// A handler that does not chain: anything installed before it is dropped.
void LoneHandler() {
  Calls.push_back("lone");
}
// A handler that stops with a run-time error, as a failed allocation while restoring would.
void FailingHandler() {
  // The step back comes before the error: RunTimeError ends the program anew, and that end carries
  // on from the head it finds here.
  SetExitHandler(PreviousOfSecond);
  Calls.push_back("failing");
  RunTimeError(203, "heap overflow");
}
// A handler that wrongly puts itself back at the head.
void StubbornHandler() {
  SetExitHandler(StubbornHandler);
  Calls.push_back("stubborn");
}

// Starts each test with an empty chain and an empty record. The reset matters because the chain is
// global and an end is only an exception here, so handlers would otherwise stay installed from one
// test to the next.
class ExitChainTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetMemoryPlatform();
    Calls.clear();
  }
  // Installs a handler at the head, returning the head it replaced.
  static ExitHandler Install(ExitHandler handler) {
    ExitHandler previous = GetExitHandler();
    SetExitHandler(handler);
    return previous;
  }
  // Ends the program and gives back the exit code it ended with. The memory back end's
  // FinishProgram throws ProgramEnded, which is how control comes back to the test.
  static int EndAndCatch(int exitCode) {
    try {
      EndProgram(exitCode);
    } catch (const ProgramEnded& ended) {
      return ended.ExitCode;
    }
    // Reached only if EndProgram returned. ADD_FAILURE records the failure but does not leave the
    // function, so a value must still be returned.
    ADD_FAILURE() << "EndProgram returned without ending the program";
    return -1;
  }
};

TEST_F(ExitChainTest, LastInstalledRunsFirstAndEachRunsOnce) {
  // On the empty chain PreviousOfFirst becomes null and PreviousOfSecond becomes FirstHandler. The
  // end therefore runs SecondHandler, which puts FirstHandler at the head, and then FirstHandler,
  // which leaves the head null.
  PreviousOfFirst = Install(FirstHandler);
  PreviousOfSecond = Install(SecondHandler);
  EXPECT_EQ(EndAndCatch(4), 4);
  EXPECT_EQ(Calls, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(GetExitHandler(), nullptr);
}

TEST_F(ExitChainTest, HandlerThatDoesNotChainEndsTheChain) {
  PreviousOfFirst = Install(FirstHandler);
  // The returned head is dropped on purpose: LoneHandler never puts one back, so FirstHandler is
  // unreachable although it was installed.
  Install(LoneHandler);
  EXPECT_EQ(EndAndCatch(0), 0);
  EXPECT_EQ(Calls, (std::vector<std::string>{"lone"}));
}

TEST_F(ExitChainTest, RunTimeErrorInAHandlerFinishesTheChainWithItsCode) {
  PreviousOfFirst = Install(FirstHandler);
  // FailingHandler puts back PreviousOfSecond, here FirstHandler, so that is what must still run
  // after the error.
  PreviousOfSecond = Install(FailingHandler);
  testing::internal::CaptureStderr();
  int code = EndAndCatch(0);
  std::string err = testing::internal::GetCapturedStderr();
  // The error's 203 replaces the 0 the program was already ending with.
  EXPECT_EQ(code, 203);
  // The name in front is the default ProgramName of the setup, which ResetMemoryPlatform hands to
  // NameProgram.
  EXPECT_EQ(err, "ordtour: run-time error 203: heap overflow\n");
  EXPECT_EQ(Calls, (std::vector<std::string>{"failing", "first"}));
}

TEST_F(ExitChainTest, HandlerThatReinstallsItselfRunsOnce) {
  Install(StubbornHandler);
  // The head is not null after the handler has run, yet the end must neither loop nor run it
  // again.
  EXPECT_EQ(EndAndCatch(1), 1);
  EXPECT_EQ(Calls, (std::vector<std::string>{"stubborn"}));
  // The next end starts afresh.
  Calls.clear();
  // Replaces whatever head the first end left, so only LoneHandler may show up in the second
  // record.
  Install(LoneHandler);
  EXPECT_EQ(EndAndCatch(2), 2);
  EXPECT_EQ(Calls, (std::vector<std::string>{"lone"}));
}

TEST_F(ExitChainTest, RunTimeErrorPrintsOneLineAndEnds) {
  testing::internal::CaptureStderr();
  try {
    RunTimeError(203, "heap overflow");
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.ExitCode, 203);
  }
  // The whole captured text is compared, so a second line or a missing line end fails too.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ordtour: run-time error 203: heap overflow\n");
}

/* === Files === */

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep the folders of tests that run at the same time
    // apart.
    Dir = std::filesystem::temp_directory_path() /
          ("platform_test_" + std::to_string(getpid()) + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    // Creates Dir as well, as the parent of "sub"; the file below needs it.
    std::filesystem::create_directories(Dir / "sub");
    // The unnamed stream is closed at the end of this statement, so the five bytes are in the file
    // before the test opens it.
    std::ofstream(Dir / "five.bin", std::ios::binary) << "ABCDE";
  }
  // Also runs when an ASSERT has left the test early, so the folder does not stay behind.
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::string Path(const std::string& name) const { return (Dir / name).string(); }
  std::filesystem::path Dir;
};

TEST_F(FilesTest, FileExistsOnlyForFiles) {
  EXPECT_TRUE(FileExists(Path("five.bin")));
  EXPECT_FALSE(FileExists(Path("sub")));
  EXPECT_FALSE(FileExists(Path("sub/")));
  EXPECT_FALSE(FileExists(Path("missing")));
  EXPECT_FALSE(FileExists(""));
}

TEST_F(FilesTest, ReadsExactlyAndRefusesShortReadsAndDirectories) {
  Stream file = kNoStream;
  // An ASSERT, because everything up to the close needs an open stream. The result is 0 for
  // success or an errno value, as the failing opens below show.
  ASSERT_EQ(OpenForReading(Path("five.bin"), file), 0);
  EXPECT_GT(file, kStandardError) << "never in place of a standard stream";
  StreamFacts facts;
  ASSERT_EQ(DescribeStream(file, facts), 0);
  EXPECT_EQ(facts.Size, 5u);
  char bytes[8] = {};
  // Takes "ABC" and leaves "DE", so the next request for three bytes meets the end after two. That
  // must be an error, not a short count that a caller could overlook.
  EXPECT_EQ(ReadExactly(file, bytes, 3), 0);
  EXPECT_EQ(std::string(bytes, 3), "ABC");
  EXPECT_EQ(ReadExactly(file, bytes, 3), EIO);  // only two bytes are left
  EXPECT_EQ(CloseStream(file), 0);

  EXPECT_EQ(OpenForReading(Path("sub"), file), EISDIR);
  EXPECT_EQ(OpenForReading(Path("missing"), file), ENOENT);
  // After failed opens the variable holds kNoStream, so a caller cannot take an old stream number
  // for an open file.
  EXPECT_EQ(file, kNoStream);
}

TEST_F(FilesTest, CurrentDirectoryHasNoTrailingSlashExceptTheRoot) {
  // The current directory belongs to the whole process. It is put back at the end so that later
  // tests do not run from another folder.
  std::filesystem::path before = std::filesystem::current_path();
  ASSERT_EQ(chdir(Path("sub").c_str()), 0);
  // The temporary folder may be reached through a symbolic link, while the system reports the
  // resolved path; canonical makes the two comparable.
  EXPECT_EQ(CurrentDirectory(), std::filesystem::canonical(Dir / "sub").string());
  // The root keeps its separator: "/", or on Windows the drive's "C:\\".
  const std::filesystem::path root = before.root_path();
  std::filesystem::current_path(root);
  EXPECT_EQ(CurrentDirectory(), root.string());
  std::filesystem::current_path(before);
}

TEST(DirectoryPartTest, RunsToTheLastSlash) {
  struct Case {
    const char* Name;
    const char* Path;
    const char* Part;
  };
  // The slash stays in the part, so a file name can be appended directly. Without a slash the part
  // is empty, which leaves an appended name relative to the current folder.
  const Case cases[] = {
      {"program in a folder", "/opt/ordtour/bin/ordtour", "/opt/ordtour/bin/"},
      {"ends in a slash", "/opt/ordtour/", "/opt/ordtour/"},
      {"file in the root", "/ordtour", "/"},
      {"relative", "bin/ordtour", "bin/"},
      {"no slash", "ordtour", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DirectoryPart(c.Path), c.Part);
  }
}

TEST(AsFolderPrefixTest, AddsTheSystemsSeparatorWhereNoneEndsTheFolder) {
  struct Case {
    const char* Name;
    const char* Folder;
    const char* Posix;    // under POSIX's path rules
    const char* Windows;  // under Windows's
  };
  // Under POSIX only '/' ends a folder, so a backslash or a drive's colon still gets one added.
  // Under Windows '/', '\\' and ':' all count as an end. The empty folder stays empty in both,
  // since a separator alone would turn "no folder" into the root.
  const Case cases[] = {
      {"empty: no folder", "", "", ""},
      {"without a separator", "/data/screens", "/data/screens/", "/data/screens\\"},
      {"ends in a slash", "/data/screens/", "/data/screens/", "/data/screens/"},
      {"ends in a backslash", "C:\\SCREENS\\", "C:\\SCREENS\\/", "C:\\SCREENS\\"},
      {"a drive's folder", "D:\\SCREENS", "D:\\SCREENS/", "D:\\SCREENS\\"},
      {"a drive alone: its current folder", "C:", "C:/", "C:"},
      {"the root", "/", "/", "/"},
  };
  const bool windowsRules = NameHasFolder("C:name");  // a drive says which folder a name is in
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(AsFolderPrefix(c.Folder), windowsRules ? c.Windows : c.Posix);
  }
}

TEST(InstalledDataDirectoryTest, EndsInASlash) {
  std::string dir = InstalledDataDirectory();
  // An ASSERT, because back() and front() must not be called on an empty string.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(dir.front(), '/');
}

/* === Memory back end === */

TEST(MemoryHeapTest, AllocationsTakeFromTheLargestFreeBlock) {
  ResetMemoryPlatform({.FreeMemory = 10000});
  // 4065 is no multiple of 16, so the checks below tell an aligned address from a rounded size:
  // the block starts on a multiple of 16, yet exactly 4065 bytes are taken and 5935 are left.
  auto* first = static_cast<unsigned char*>(AllocateBlock(4065));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 16, 0u);
  EXPECT_EQ(LargestFreeBlock(), 10000u - 4065u);
  bool zero = true;
  // Gathers all bytes into one flag, so a block that is not zeroed gives one failure rather than
  // thousands.
  for (int i = 0; i < 4065; ++i) zero = zero && first[i] == 0;
  EXPECT_TRUE(zero);
  first[4064] = 0xFF;  // the whole block is writable

  EXPECT_EQ(AllocateBlock(10000 - 4065 + 1), nullptr);  // one byte too many
  EXPECT_EQ(LargestFreeBlock(), 10000u - 4065u);        // a refusal takes nothing
  EXPECT_NE(AllocateBlock(10000 - 4065), nullptr);      // exactly what is left
  EXPECT_EQ(LargestFreeBlock(), 0u);

  // Sets the free space outright, whatever was taken before: it goes from 0 to 80.
  SetFreeMemory(80);
  EXPECT_EQ(AllocateBlock(81), nullptr);
  EXPECT_NE(AllocateBlock(80), nullptr);
}

TEST(MemoryStartTest, ConsoleStartUpFixesTheModeAndTakesTheAttribute) {
  struct Case {
    const char* Name;
    std::uint8_t Mode;
    std::uint8_t ModeAfter;
  };
  const Case cases[] = {
      {"mode 0 kept", 0, 0},           {"mode 2 kept", 2, 2},     {"mode 3 kept", 3, 3},
      {"mono mode 7 kept", 7, 7},      {"graphics 4 to 3", 4, 3}, {"mode 6 to 3", 6, 3},
      {"graphics 0x13 to 3", 0x13, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetMemoryPlatform({.VideoMode = c.Mode, .CursorColumn = 5, .CursorRow = 2});
    // Must follow the reset, which sets up the machine afresh, and must hit the cursor the setup
    // placed at column 5, row 2, because start-up takes its attribute from that cell.
    PutCell(DisplayMemory(), 5, 2, 'x', 0x9E);  // blinking yellow on blue
    StartPlatform();
    EXPECT_EQ(GetVideoMode(), c.ModeAfter);
    // A mode switch blanks the display, so the attribute under the cursor is then 7.
    EXPECT_EQ(GetConsoleTextAttr(), c.Mode == c.ModeAfter ? 0x1E : 0x07);
  }
}

TEST(MemoryDisplayTest, CursorsArePerPageAndReadTheCellUnderThem) {
  ResetMemoryPlatform();
  // The last cell of the 80 by 25 screen: (24 * 80 + 79) * 2 = 3998 is its character byte and 3999
  // its attribute, which are written directly below.
  SetCursorPosition(0, 79, 24);
  SetCursorPosition(1, 3, 4);
  DisplayMemory()[3998] = 'Z';
  DisplayMemory()[3999] = 0x53;
  std::uint8_t ch = 0, attr = 0, col = 0, row = 0;
  ReadCellAtCursor(0, ch, attr);
  EXPECT_EQ(ch, 'Z');
  EXPECT_EQ(attr, 0x53);
  GetCursorPosition(1, col, row);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(row, 4);
  SetCursorPosition(0, 0, 255);  // off the screen: reads blank
  ReadCellAtCursor(0, ch, attr);
  EXPECT_EQ(ch, ' ');
  EXPECT_EQ(attr, 7);

  // Mode 7 is kept as a mode, but setting it still blanks the cells and sends the cursors of all
  // pages home, page 1's included.
  SetVideoMode(7);
  EXPECT_EQ(SnapshotDisplay()[3998], ' ');
  EXPECT_EQ(SnapshotDisplay()[3999], 7);
  GetCursorPosition(1, col, row);
  // Two unsigned bytes are added as int, so the sum is 0 only if both are 0.
  EXPECT_EQ(col + row, 0);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(DisplayMemory()) % 16, 0u);
}

// The machine's rules, shared by every back end (the terminal's end-to-end test checks the same
// through a real terminal).
TEST(MachineTest, SetVideoModeKeepsTextModesAndMakesOthersMode3) {
  struct Case {
    const char* Name;
    std::uint8_t Mode;
    std::uint8_t ModeAfter;
  };
  const Case cases[] = {
      {"colour text 3", 3, 3}, {"monochrome 7", 7, 7}, {"black-and-white text 2", 2, 2},
      {"40-column 0", 0, 0},   {"graphics 4", 4, 3},   {"graphics 0x13", 0x13, 3},
      {"mode 8", 8, 3},        {"mode 255", 255, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetMemoryPlatform({.CursorColumn = 4, .CursorRow = 4, .CursorStartLine = 1});
    DisplayMemory()[0] = 'x';
    SelectActivePage(2);
    SetCursorPosition(2, 9, 9);
    SetVideoMode(c.Mode);
    EXPECT_EQ(GetVideoMode(), c.ModeAfter);
    EXPECT_EQ(SnapshotDisplay()[0], ' ');  // blanked
    EXPECT_EQ(GetActivePage(), 0);
    std::uint8_t column = 0, row = 0, start = 0, end = 0;
    GetCursorPosition(2, column, row);
    EXPECT_EQ(column + row, 0);
    GetCursorShape(start, end);
    EXPECT_EQ(start, 1);  // the shape stays
  }
}

TEST(MachineTest, PageNumbersAreTakenModulo8) {
  ResetMemoryPlatform();
  PutCell(DisplayMemory(), 5, 2, 'M', 0x1E);
  // All pages point at the same column and row, so a difference in what they read comes from the
  // page alone.
  for (std::uint8_t page = 0; page < kDisplayPages; ++page) SetCursorPosition(page, 5, 2);
  struct Case {
    std::uint8_t Page;
    std::uint8_t Character;
    std::uint8_t Attribute;
  };
  // Only page 0 reads the display's cells; the other pages read as blanks with attribute 7. Page 8
  // is page 0 again (8 mod 8) and page 9 is page 1.
  const Case cases[] = {{0, 'M', 0x1E}, {1, ' ', 7}, {7, ' ', 7}, {8, 'M', 0x1E}, {9, ' ', 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.Page));
    std::uint8_t character = 0, attribute = 0;
    ReadCellAtCursor(c.Page, character, attribute);
    EXPECT_EQ(character, c.Character);
    EXPECT_EQ(attribute, c.Attribute);
  }
  SetCursorPosition(9, 40, 20);  // page 1's cursor
  std::uint8_t column = 0, row = 0;
  GetCursorPosition(1, column, row);
  EXPECT_EQ(column, 40);
  EXPECT_EQ(row, 20);
  // 10 mod 8 is 2.
  SelectActivePage(10);
  EXPECT_EQ(GetActivePage(), 2);
}

TEST(MemoryKeyboardTest, HookRunsAtEveryWaitAndShiftFlagsFollowTheTakenKey) {
  ResetMemoryPlatform();
  int waits = 0;
  // ReadKeystroke runs the hook before it looks at the queue, so the key pushed at the second wait
  // serves that same wait.
  SetKeyWaitHook([&waits] {
    ++waits;
    if (waits == 2) PushKey(78, '+', 0x20);
  });
  PushKey(72, 0, 0x03);
  EXPECT_EQ(ReadShiftFlags(), 0);  // nothing taken yet
  Keystroke up = ReadKeystroke();
  EXPECT_EQ(up.ScanCode, 72);
  EXPECT_EQ(up.Character, 0);
  EXPECT_EQ(ReadShiftFlags(), 0x03);
  Keystroke plus = ReadKeystroke();  // queued by the hook at the second wait
  EXPECT_EQ(plus.Character, '+');
  EXPECT_EQ(ReadShiftFlags(), 0x20);
  EXPECT_THROW(ReadKeystroke(), KeysExhausted);
  // The wait that failed counts too: the hook had its chance to queue a key before KeysExhausted
  // was thrown.
  EXPECT_EQ(waits, 3);
}

// The Insert bit is the machine's own: each Ins press (scan code 82, no character) toggles it
// and it stays through other keys, as on the PC; the keypad's 0 under Num Lock (82, '0') is no
// Ins press, and an Insert bit that comes with a key is not the machine's.
TEST(MemoryKeyboardTest, InsTogglesTheInsertBitAsOnThePc) {
  ResetMemoryPlatform();
  struct Step {
    const char* Name;
    Keystroke Key;
    std::uint8_t PushedFlags;
    std::uint8_t FlagsAfter;
  };
  // The steps share one machine and build on each other, so their order matters. The flags after a
  // step are the pushed ones without 80h, plus the machine's own Insert bit: 20h pushed while it
  // is on gives A0h, and 80h pushed while it is off gives 0.
  const Step steps[] = {
      {"Ins turns it on", {kScanIns, 0}, 0x00, 0x80},
      {"a letter with Shift keeps it", {30, 'A'}, 0x02, 0x82},
      {"the keypad's 0 keeps it", {kScanIns, '0'}, 0x20, 0xA0},
      {"Ins with Shift held turns it off", {kScanIns, 0}, 0x02, 0x02},
      {"a pushed Insert bit does not count", {30, 'a'}, 0x80, 0x00},
      {"Ins turns it on again", {kScanIns, 0}, 0x00, 0x80},
  };
  EXPECT_EQ(ReadShiftFlags(), 0);  // off at power-on
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    PushKey(step.Key.ScanCode, step.Key.Character, step.PushedFlags);
    Keystroke got = ReadKeystroke();
    EXPECT_EQ(got.ScanCode, step.Key.ScanCode);
    EXPECT_EQ(got.Character, step.Key.Character);
    EXPECT_EQ(ReadShiftFlags(), step.FlagsAfter);
  }
  ResetMemoryPlatform();
  EXPECT_EQ(ReadShiftFlags(), 0);  // a fresh machine has it off
}

TEST(MemoryKeyboardTest, PushKeysUsesUsScanCodes) {
  ResetMemoryPlatform();
  PushKeys("aA1!\\/ \r\n\b\t\x1b\x01\x1c\xE9");
  const KeyPress expected[] = {
      {{30, 'a'}, 0},
      {{30, 'A'}, kShiftFlagLeftShift},
      {{2, '1'}, 0},
      {{2, '!'}, kShiftFlagLeftShift},
      {{43, '\\'}, 0},
      {{53, '/'}, 0},
      {{57, ' '}, 0},
      {{28, '\r'}, 0},  // '\r' and '\n' are both Enter
      {{28, '\r'}, 0},
      {{14, 8}, 0},  // '\b' is Backspace, not Ctrl-H
      {{15, 9}, 0},
      {{1, 27}, 0},
      {{30, 1}, kShiftFlagCtrl},
      {{43, 28}, kShiftFlagCtrl},
      {{0, 0xE9}, 0},  // above ASCII: as typed on the keypad with Alt held
  };
  // An ASSERT, since with fewer keys queued the loop would run into KeysExhausted. The equal count
  // also shows that each character made exactly one keystroke.
  ASSERT_EQ(QueuedKeys(), std::size(expected));
  for (const KeyPress& press : expected) {
    // The key must be taken before the flags are read, because ReadShiftFlags tells of the last
    // key taken.
    Keystroke got = ReadKeystroke();
    SCOPED_TRACE("character " + std::to_string(press.Key.Character));
    EXPECT_EQ(got.ScanCode, press.Key.ScanCode);
    EXPECT_EQ(got.Character, press.Key.Character);
    EXPECT_EQ(ReadShiftFlags(), press.ShiftFlags);
  }
}

/* === The PC keyboard's keystrokes === */

TEST(PcKeysTest, AsciiBytesAreTheirUsKeys) {
  // Control bytes are Ctrl with a key, except Tab, Enter and Esc, which have keys of their own.
  // 08h is Ctrl-H here; only PushKeys turns it into Backspace, by looking in its own table first.
  // Alt takes the character away where the key has an Alt code, so Alt with 01h is scan code 30
  // with character 0, and the Ctrl flag stays.
  const struct {
    const char* Name;
    std::uint8_t Byte;
    unsigned Modifiers;
    KeyPress Expected;
  } cases[] = {
      {"Ctrl-@", 0x00, 0, {{3, 0}, kShiftFlagCtrl}},
      {"Ctrl-A", 0x01, 0, {{30, 1}, kShiftFlagCtrl}},
      {"Ctrl-H, not Backspace", 0x08, 0, {{35, 8}, kShiftFlagCtrl}},
      {"Tab, not Ctrl-I", 0x09, 0, {{15, 9}, 0}},
      {"Ctrl-J", 0x0A, 0, {{36, 10}, kShiftFlagCtrl}},
      {"Enter, not Ctrl-M", 0x0D, 0, {{28, 13}, 0}},
      {"Ctrl-Z", 0x1A, 0, {{44, 26}, kShiftFlagCtrl}},
      {"Esc, not Ctrl-[", 0x1B, 0, {{1, 27}, 0}},
      {"Ctrl-backslash", 0x1C, 0, {{43, 28}, kShiftFlagCtrl}},
      {"Ctrl-]", 0x1D, 0, {{27, 29}, kShiftFlagCtrl}},
      {"Ctrl-^ (Ctrl-6)", 0x1E, 0, {{7, 30}, kShiftFlagCtrl}},
      {"Ctrl-_ (Ctrl-minus)", 0x1F, 0, {{12, 31}, kShiftFlagCtrl}},
      {"Alt with Ctrl-A is Alt-A", 0x01, kModAlt, {{30, 0}, kShiftFlagCtrl | kShiftFlagAlt}},
      {"Alt-Tab", 0x09, kModAlt, {{165, 0}, kShiftFlagAlt}},
      {"Alt-Enter", 0x0D, kModAlt, {{28, 0}, kShiftFlagAlt}},
      {"Alt with Ctrl-^ keeps the Ctrl keystroke",
       0x1E,
       kModAlt,
       {{7, 30}, kShiftFlagCtrl | kShiftFlagAlt}},
      {"space", ' ', 0, {{57, ' '}, 0}},
      {"letter", 'q', 0, {{16, 'q'}, 0}},
      {"capital letter: with Shift", 'Q', 0, {{16, 'Q'}, kShiftFlagLeftShift}},
      {"shifted symbol: with Shift", '~', 0, {{41, '~'}, kShiftFlagLeftShift}},
      {"Alt with a capital letter", 'Q', kModAlt, {{16, 0}, kShiftFlagLeftShift | kShiftFlagAlt}},
      {"DEL has no key of its own", 0x7F, 0, {{0, 0}, 0}},
      {"above ASCII", 0x82, 0, {{0, 0}, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const KeyPress press = AsciiKeyPress(c.Byte, c.Modifiers);
    EXPECT_EQ(press.Key.ScanCode, c.Expected.Key.ScanCode);
    EXPECT_EQ(press.Key.Character, c.Expected.Key.Character);
    EXPECT_EQ(press.ShiftFlags, c.Expected.ShiftFlags);
  }
}

// Ctrl and Alt with the keys of the US table's symbols: the control character of the key's
// character of 40h-5Fh, with or without Shift; the top row's Alt codes in the row's order.
TEST(PcKeysTest, CtrlAndAltFormsFollowTheUsKeys) {
  // '6' carries '^' (5Eh), which gives 1Eh = 30, and '-' carries '_' (5Fh), which gives 31. Comma
  // (2Ch) and '<' (3Ch) lie outside 40h-5Fh, so that key keeps its plain character. The Alt codes
  // count up from 120 for '1': '0' is tenth with 129 and '=' twelfth with 131.
  const struct {
    const char* Name;
    char32_t Base;
    unsigned Modifiers;
    Keystroke Expected;
  } cases[] = {
      {"Ctrl-2 is Ctrl-@", '2', kModCtrl, {3, 0}},
      {"Ctrl-6 is Ctrl-^", '6', kModCtrl, {7, 30}},
      {"Ctrl-minus is Ctrl-_", '-', kModCtrl, {12, 31}},
      {"Ctrl-[", '[', kModCtrl, {26, 27}},
      {"Ctrl-backslash", '\\', kModCtrl, {43, 28}},
      {"Ctrl-comma has no control character", ',', kModCtrl, {51, ','}},
      {"Ctrl-backquote has none", '`', kModCtrl, {41, '`'}},
      {"Alt-1, the row's first", '1', kModAlt, {120, 0}},
      {"Alt-0", '0', kModAlt, {129, 0}},
      {"Alt-equals, the row's last", '=', kModAlt, {131, 0}},
      {"Alt-[ is no Alt code", '[', kModAlt, {26, '['}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The shift flags are not compared here; the table holds only the keystroke.
    const KeyPress press = TextKeyPress(c.Base, c.Base, c.Modifiers);
    EXPECT_EQ(press.Key.ScanCode, c.Expected.ScanCode);
    EXPECT_EQ(press.Key.Character, c.Expected.Character);
  }
}

/* === UTF-8 === */

TEST(Utf8Test, DecodesWhatAppendUtf8Writes) {
  // The values sit at the edges of the encoded lengths: 7FFh is the last of two bytes, 800h the
  // first of three, 10000h the first of four and 10FFFFh the last code point there is.
  for (char32_t codePoint : {U'A', U'\u00E9', U'\u07FF', U'\u0800', U'\u2500', U'\uFFFD',
                             U'\U00010000', U'\U0010FFFF'}) {
    SCOPED_TRACE(static_cast<std::uint32_t>(codePoint));
    std::string text;
    AppendUtf8(text, codePoint);
    char32_t decoded = 0;
    bool valid = false;
    // The added "z" shows that decoding stops at the end of the character and does not count what
    // follows.
    EXPECT_EQ(DecodeUtf8(text + "z", decoded, valid), text.size());
    EXPECT_TRUE(valid);
    EXPECT_EQ(decoded, codePoint);
  }
}

TEST(Utf8Test, CutOffBrokenAndInvalidCharacters) {
  // Length 0 means that the text ended before the character did, so more bytes may complete it.
  // Any other length is the number of bytes to step over: for E2h 94h 'z' it is 2, so the 'z' is
  // left to be read as a character of its own.
  const struct {
    const char* Name;
    std::string_view Text;
    std::size_t Length;
  } cases[] = {
      {"empty", "", 0},
      {"cut off after its lead", "\xE2", 0},
      {"cut off inside", "\xF0\x9F\x98", 0},
      {"a lone continuation byte", "\x80z", 1},
      {"a lead of an overlong pair", "\xC0\x80", 1},
      {"a lead above the last code point", "\xF5\x80\x80\x80", 1},
      {"broken off by a byte that cannot continue it", "\xE2\x94z", 2},
      {"overlong three bytes", "\xE0\x80\xAF", 3},
      {"a surrogate", "\xED\xA0\x80", 3},
      {"above 10FFFFh", "\xF4\x90\x80\x80", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both start with values that a wrong result would change or leave standing: valid must turn
    // false, and decoded must still be '?'.
    char32_t decoded = U'?';
    bool valid = true;
    EXPECT_EQ(DecodeUtf8(c.Text, decoded, valid), c.Length);
    EXPECT_FALSE(valid);
    EXPECT_EQ(decoded, U'?');  // left as it was
  }
}

TEST(MemoryConsoleTest, DelaysMoveTheVirtualClockAndTheResetClearsEverything) {
  // Only VEC is set, so the look-up of SCRN below shows that a missing variable reads as an empty
  // string. Setup fields not named keep their defaults, which is where the program path checked
  // below comes from.
  ResetMemoryPlatform({.Environment = {{"VEC", "SAVE1"}}});
  Delay(30);
  Delay(1200);
  SoundBell();
  SetBorderColour(4);
  UseBiosOutput();
  // The delays add up: 30 + 1200.
  EXPECT_EQ(VirtualClockMs(), 1230u);
  EXPECT_EQ(BellCount(), 1);
  EXPECT_EQ(ShownBorderColour(), 4);
  EXPECT_TRUE(BiosOutputInUse());
  EXPECT_EQ(GetEnvironment("VEC"), "SAVE1");
  EXPECT_EQ(GetEnvironment("SCRN"), "");
  EXPECT_EQ(ProgramPath(), "/opt/ordtour/bin/ordtour");

  // The default setup has no variables and replaces the old environment rather than adding to it,
  // so VEC is gone as well.
  ResetMemoryPlatform();
  EXPECT_EQ(VirtualClockMs(), 0u);
  EXPECT_EQ(BellCount(), 0);
  EXPECT_EQ(ShownBorderColour(), 0);
  EXPECT_FALSE(BiosOutputInUse());
  EXPECT_EQ(GetEnvironment("VEC"), "");
}

}  // namespace
