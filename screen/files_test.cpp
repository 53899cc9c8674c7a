// Tests of screen image files: the search through its places in a temporary folder tree, the
// missing-file hook's answers, short and long files, and colours on a monochrome display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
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

namespace fs = std::filesystem;

std::vector<std::string> HookAnswers;     // what the test hook answers, first to last
std::vector<std::string> NamesToTheHook;  // the names the test hook was given

// Plays back HookAnswers one per call. Once they run out it gives up, as LoadScreen would
// otherwise go on asking for as long as no file opens.
void AnsweringHook() {
  // Noted first, because the answer overwrites the same string.
  NamesToTheHook.push_back(HookName);
  if (HookAnswers.empty()) {
    HookName = kGiveUpName;
    return;
  }
  HookName = HookAnswers.front();
  HookAnswers.erase(HookAnswers.begin());
}

// A screen image of that many bytes: characters 'a'-'z' over and over, attribute 0x1F, except
// that the first cells carry the given attributes.
std::string ImageBytes(std::size_t size, const std::vector<std::uint8_t>& firstAttrs = {}) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // Even bytes are characters and odd bytes attributes: with firstAttrs {1, 4}, byte 1 is 1,
    // byte 3 is 4 and byte 5 is 0x1F.
    std::size_t cell = i / 2;
    if (i % 2 == 0) {
      bytes[i] = static_cast<char>('a' + cell % 26);
    } else {
      bytes[i] = static_cast<char>(cell < firstAttrs.size() ? firstAttrs[cell] : 0x1F);
    }
  }
  return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // A bare name such as "X.065" has no parent path and goes into the current folder, work/cur.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // The stream is a temporary, so the file is written out and closed by the end of this statement,
  // before a test reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Returns a copy, so a picture taken before LoadScreen still holds the old cells afterwards.
std::string CellsOf(std::uint8_t page) {
  return std::string(reinterpret_cast<const char*>(PageTable[page]->Cells), kPageCellBytes);
}

// A folder tree for the search: root/scrn (for "SCRN"), root/prog/bin (the program's folder),
// root/work (the folder above the current one) and root/work/cur (the current folder).
class ScreenFileTest : public testing::Test {
 protected:
  void SetUp() override {
    Root =
        fs::temp_directory_path() / ("screen_files_test_" + std::to_string(std::random_device{}()));
    for (const char* dir : {"scrn", "prog/bin", "work/cur"}) fs::create_directories(Root / dir);
    PreviousDirectory = fs::current_path();
    fs::current_path(Root / "work/cur");
    HookAnswers.clear();
    NamesToTheHook.clear();
    Start({});
  }
  void TearDown() override {
    fs::current_path(PreviousDirectory);
    // A read-only file is made writable first: Windows removes none.
    for (const auto& entry : fs::recursive_directory_iterator(Root)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
    fs::remove_all(Root);
  }
  // Starts the machine with the program in root/prog/bin and the given environment.
  void Start(std::map<std::string, std::string> environment, std::uint8_t videoMode = 3) {
    StartScreenMachine({.VideoMode = videoMode,
                        .ProgramPath = (Root / "prog" / "bin" / "ordtour").string(),
                        .Environment = std::move(environment)});
    AllocatePages(2);
    FillBlock(1, 1, 80, 25, 1, 2, 'p');
  }
  // A folder of the tree as the system names it, ending in its separator.
  std::string Dir(const std::string& place) const {
    return AsFolderPrefix((Root / fs::path(place).make_preferred()).string());
  }

  fs::path Root;
  fs::path PreviousDirectory;
};

/* === FindScreenFile === */

TEST_F(ScreenFileTest, TheFirstPlaceThatHasTheFileWins) {
  struct Case {
    const char* Name;
    std::vector<std::string> Places;  // folders under root that hold X.065
    const char* Scrn;                 // "SCRN" under root; nullptr: unset
    std::string Asked;
    std::string Found;  // a folder under root + "X.065", or the name as it stays
  };
  const Case cases[] = {
      {"SCRN unset: the current folder, name stays bare", {"work/cur"}, nullptr, "X.065", "X.065"},
      {"SCRN gets its slash", {"scrn"}, "scrn", "X.065", "scrn"},
      {"SCRN with its slash", {"scrn"}, "scrn/", "X.065", "scrn"},
      {"SCRN before the others", {"scrn", "prog/bin", "work"}, "scrn", "X.065", "scrn"},
      {"beside the program when SCRN lacks it", {"prog/bin", "work"}, "scrn", "X.065", "prog/bin"},
      {"the folder above the current one", {"work"}, "scrn", "X.065", "work"},
      {"only in the current folder with SCRN elsewhere", {"work/cur"}, "scrn", "X.065", "X.065"},
      {"nowhere", {}, "scrn", "X.065", "X.065"},
      {"a name with a slash is not searched", {"scrn"}, "scrn", "./X.065", "./X.065"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const std::string& place : c.Places) WriteFile(Root / place / "X.065", ImageBytes(4000));
    std::map<std::string, std::string> environment;
    if (c.Scrn != nullptr) environment["SCRN"] = (Root / c.Scrn).string();
    Start(environment);
    std::string name = c.Asked;
    FindScreenFile(name);
    bool inFolder = c.Found.find('.') == std::string::npos;
    // SCRN's folder ends in the system's separator where it had none.
    const std::string folder =
        c.Found == "scrn" ? AsFolderPrefix(environment["SCRN"]) : Dir(c.Found);
    EXPECT_EQ(name, inFolder ? folder + "X.065" : c.Found);
    for (const std::string& place : c.Places) fs::remove(Root / place / "X.065");
  }
}

TEST_F(ScreenFileTest, AFolderOfThatNameIsNoFile) {
  // A folder bearing the file's name in the first place searched must be passed over, so the
  // search goes on to the program's folder.
  fs::create_directories(Root / "scrn/X.065");
  WriteFile(Root / "prog/bin/X.065", ImageBytes(4000));
  Start({{"SCRN", Dir("scrn")}});
  std::string name = "X.065";
  FindScreenFile(name);
  EXPECT_EQ(name, Dir("prog/bin") + "X.065");
}

TEST_F(ScreenFileTest, ScrnBecomesTheFolderSearchedFirst) {
  struct Case {
    const char* Name;
    const char* Scrn;  // nullptr: unset
    std::string Folder;
  };
  // The separator that ends a folder is the system's rule (AsFolderPrefix, tested with the
  // system's path rules).
  const std::string longPath = "/" + std::string(300, 'd');
  const Case cases[] = {
      {"unset", nullptr, ""},
      {"empty", "", ""},
      {"without a separator", "/data/screens", AsFolderPrefix("/data/screens")},
      {"with a slash", "/data/screens/", "/data/screens/"},
      {"a long path keeps its length", longPath.c_str(), AsFolderPrefix(longPath)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::map<std::string, std::string> environment;
    if (c.Scrn != nullptr) environment["SCRN"] = c.Scrn;
    Start(environment);
    EXPECT_EQ(ScreenFileDir, c.Folder);
  }
}

/* === LoadScreen === */

TEST_F(ScreenFileTest, OnlyFilesOfAtLeast4000BytesLoad) {
  struct Case {
    const char* Name;
    std::size_t Size;
    bool Loads;
  };
  const Case cases[] = {
      {"exactly 4000 bytes", 4000, true},
      {"one more: the first 4000", 4001, true},
      {"twice as long: the first 4000", 8000, true},
      {"one byte short: nothing, silently", 3999, false},
      {"empty", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Start({});
    std::string bytes = ImageBytes(c.Size);
    // Marks the first byte past the cells with a letter the pattern never uses; shorter images
    // have no such byte to set.
    if (c.Size > 4000) bytes[4000] = 'Z';
    WriteFile("X.065", bytes);
    const std::string before = CellsOf(1);
    LoadScreen("X.065", 1);
    EXPECT_EQ(CellsOf(1), c.Loads ? bytes.substr(0, 4000) : before);
    // The load writes the cells only, so the cursor fields of the page record keep their fresh
    // values.
    EXPECT_EQ(PageTable[1]->SavedCol, kFreshCursorField);
    EXPECT_EQ(PageTable[1]->SavedRow, kFreshCursorField);
    EXPECT_EQ(BellCount(), 0);
  }
}

TEST_F(ScreenFileTest, MonochromeRemapsTheLoadedColours) {
  // Seven attributes are given, so the eighth cell checked below carries 0x1F again.
  WriteFile("X.065", ImageBytes(4000, {1, 4, 5, 9, 0x1F, 0, 2}));
  for (std::uint8_t mode : {3, 7}) {
    SCOPED_TRACE(mode == 7 ? "monochrome" : "colour");
    Start({}, mode);
    LoadScreen("X.065", 1);
    EXPECT_EQ(PageText(1, 1, 1, 8, 1), "abcdefgh");
    // On the monochrome display 1 becomes 6, 4 and 9 become E, and 5 becomes F, while 0x1F, 0 and
    // 2 stay. The characters are the same in both modes.
    EXPECT_EQ(PageAttrs(1, 1, 1, 8, 1, {{0x1F, 'w'}}), mode == 7 ? "6EFEw02w" : "1459w02w");
  }
}

TEST_F(ScreenFileTest, PathsAndReadOnlyFilesOpenAsGiven) {
  WriteFile(Root / "scrn/X.065", ImageBytes(4000));
  fs::permissions(Root / "scrn/X.065", fs::perms::owner_read | fs::perms::group_read);
  // "SCRN" is unset here and the name holds slashes, so the file is opened by its full path
  // without a search.
  LoadScreen((Root / "scrn/X.065").string(), 1);
  EXPECT_EQ(CellsOf(1), ImageBytes(4000));
}

TEST_F(ScreenFileTest, TheHookDecidesWhatHappensToAMissingFile) {
  struct Case {
    const char* Name;
    std::vector<std::string> Answers;
    std::vector<std::string> Names;  // what the hook is given, call by call
    int ExitCode;                    // -1: LoadScreen returned
    bool Loads;
  };
  // Each answer goes through the search again, so "Y.065" is found in the folder above the current
  // one. "return" is not the give-up word: it is searched for, not found, and handed to the hook
  // as the next name. An empty answer ends the program with code 0.
  const Case cases[] = {
      {"RETURN gives up after one call", {"RETURN"}, {"MISSING.065"}, -1, false},
      {"lower-case return is a name to search",
       {"return", "RETURN"},
       {"MISSING.065", "return"},
       -1,
       false},
      {"another name that opens is loaded", {"X.065"}, {"MISSING.065"}, -1, true},
      {"a name that opens from another folder", {"Y.065"}, {"MISSING.065"}, -1, true},
      {"an empty answer ends the program", {""}, {"MISSING.065"}, 0, false},
  };
  WriteFile("X.065", ImageBytes(4000));
  WriteFile(Root / "work/Y.065", ImageBytes(4000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Start({});
    // Set after Start, because InitScreenLibrary clears the hook.
    MissingFileHook = AnsweringHook;
    HookAnswers = c.Answers;
    NamesToTheHook.clear();
    const std::string before = CellsOf(1);
    EXPECT_EQ(ExitCodeOf([] { LoadScreen("MISSING.065", 1); }), c.ExitCode);
    EXPECT_EQ(NamesToTheHook, c.Names);
    EXPECT_EQ(CellsOf(1), c.Loads ? ImageBytes(4000) : before);
  }
}

TEST_F(ScreenFileTest, WithoutAHookAMissingFileIsReportedOnRowLastRow) {
  // Leaves LastRow at 7, where the report is to appear; the FillBlock below reaches row 8 without
  // changing that.
  WriteText(1, 7, 2, 0, "the line before");
  FillBlock(1, 8, 80, 8, 0, 3, 'n');
  EXPECT_EQ(ExitCodeOf([] { LoadScreen("NOPE.065", 1); }), 0);
  const std::string message = "CRT FILE NOPE.065 NOT FOUND";
  // The message has 27 characters; the other 53 cells are cleared ones, shown as dots, so nothing
  // of the earlier line is left.
  EXPECT_EQ(PageText(0, 1, 7, 80, 7), message + std::string(80 - message.size(), '.'));
  // The label "CRT FILE " takes 9 cells in attribute 14 (E). The name and " NOT FOUND" share
  // attribute 15 (F), 8 and 10 cells.
  EXPECT_EQ(PageAttrs(0, 1, 7, 30, 7), std::string(9, 'E') + std::string(18, 'F') + "000");
  EXPECT_EQ(PageText(0, 1, 8, 3, 8), "nnn");
}

TEST_F(ScreenFileTest, AReadErrorOnAnOpenedFileIsARunTimeError) {
  // sysfs files report a size of a page but hold a few bytes: the read comes up short.
  const fs::path shortRead = "/sys/devices/system/cpu/online";
  std::error_code error;
  // On an error file_size returns the largest value, which would pass the size test, so the error
  // code is checked too.
  if (fs::file_size(shortRead, error) < 4000 || error) {
    GTEST_SKIP() << "no file here whose size is larger than what it holds";
  }
  testing::internal::CaptureStderr();
  int exitCode = ExitCodeOf([&] { LoadScreen(shortRead.string(), 1); });
  std::string said = testing::internal::GetCapturedStderr();
  // The size passes LoadScreen's check, then ReadBytes cannot deliver 4000 bytes and FailOnFile
  // stops with kIoErrorCode.
  EXPECT_EQ(exitCode, 100);
  EXPECT_NE(said.find("run-time error 100"), std::string::npos) << said;
}

}  // namespace
