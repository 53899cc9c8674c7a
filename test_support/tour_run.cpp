// What the tour's tests share: runs the tour on the memory back end and records every key wait.
#include "test_support/tour_run.h"

#include <gtest/gtest.h>

#include "keyboard/keyboard.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "tutorial/tutorial.h"

namespace test_support {

namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kUserColumn = 9;  // 0-based, as the BIOS counts
// Must stay at least 1, because ExpectUserScreenBack expects the cursor one row higher, here at
// row 3.
constexpr std::uint8_t kUserRow = 4;

// Restores the current directory when a run leaves its scope.
class DirectoryGuard {
 public:
  explicit DirectoryGuard(const std::optional<fs::path>& directory) {
    // Without a directory Saved stays empty, and the destructor then leaves the current directory
    // alone.
    if (!directory) return;
    Saved = fs::current_path();
    fs::current_path(*directory);
  }
  ~DirectoryGuard() {
    if (Saved) fs::current_path(*Saved);
  }
  DirectoryGuard(const DirectoryGuard&) = delete;
  DirectoryGuard& operator=(const DirectoryGuard&) = delete;

 private:
  std::optional<fs::path> Saved;
};

}  // namespace

TourRun::TourRun() {
  Setup.CursorColumn = kUserColumn;
  Setup.CursorRow = kUserRow;
  Setup.Environment["SCRN"] = fs::path(KEY_SUMMARY_FILE).parent_path().string();
  // A user's screen that no picture of the tour can be mistaken for.
  for (std::size_t cell = 0; cell < platform::kScreenBytes / 2; ++cell) {
    // Letters repeat every 26 cells and attributes every 3, so the pair repeats every 78. Rows are
    // 80 cells, so each starts two steps further on (cell 80 is 'c' on 0x19) and a screen put back
    // one row off shows.
    UserScreen[cell * 2] = static_cast<std::uint8_t>('a' + cell % 26);
    UserScreen[cell * 2 + 1] = static_cast<std::uint8_t>(0x17 + cell % 3);
  }
}

void TourRun::Start() {
  Waits.clear();
  Frames.clear();
  ExitCode = -1;
  platform::ResetMemoryPlatform(Setup);
  // The user's screen must be on the display before InitScreenLibrary runs, as it would be when a
  // program starts.
  std::copy(UserScreen.begin(), UserScreen.end(), platform::DisplayMemory());
  keyboard::ResetKeyboardState();
  screen::ResetScreenState();
  platform::StartPlatform();
  keyboard::StartKeyboard();
  screen::InitScreenLibrary();
}

void TourRun::Run() {
  DirectoryGuard inDirectory(CurrentDirectory);
  platform::SetKeyWaitHook([this] {
    // The entry is stored before OnWait runs, so OnWait can read the current wait as Waits.back().
    Waits.push_back({platform::SnapshotDisplay(), platform::VirtualClockMs()});
    if (OnWait) OnWait();
  });
  platform::SetDelayHook([this] {
    // Waits.size() places the frame among the key waits: 1 means after the first and before the
    // second.
    Frames.push_back({platform::SnapshotDisplay(), platform::VirtualClockMs(), Waits.size()});
  });
  try {
    // If the tour simply returns, ExitCode keeps the -1 that Start gave it.
    tutorial::RunTour();
  } catch (const platform::ProgramEnded& end) {
    ExitCode = end.ExitCode;
  } catch (const platform::KeysExhausted&) {
    ExitCode = -2;
  }
  // Both hooks hold this, so they are removed before the TourRun can go out of scope.
  platform::SetKeyWaitHook({});
  platform::SetDelayHook({});
}

void TourRun::ExpectUserScreenBack() const {
  // Pictures are compared instead of raw bytes so that a failure prints readable screens; the two
  // colour grids cover both halves of each attribute.
  EXPECT_EQ(ScreenPicture(platform::SnapshotDisplay()), ScreenPicture(UserScreen));
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  platform::GetCursorPosition(0, column, row);
  EXPECT_EQ(column, kUserColumn);
  EXPECT_EQ(row, kUserRow - 1) << "the cursor goes one row above the user's";
  std::uint8_t startLine = 0;
  std::uint8_t endLine = 0;
  platform::GetCursorShape(startLine, endLine);
  EXPECT_EQ(startLine, 6) << "the cursor is shown again in the colour shape";
  EXPECT_EQ(endLine, 7);
}

}  // namespace test_support
