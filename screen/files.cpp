// Screen image files: finding one in the places it may lie, loading its 4000 bytes of cells
// into a page, and the missing-file hook that decides what happens when it cannot be opened.
#include <string>

#include "keyboard/keyboard.h"
#include "platform/platform.h"
#include "screen/internal.h"
#include "screen/screen.h"

namespace screen {

MissingFileProc MissingFileHook = nullptr;  // asked for another name when a file will not open
std::string HookName;                       // the name to the hook, its answer back
std::string ScreenFileDir;                  // searched first; empty or ending in a separator

namespace {

constexpr int kIoErrorCode = 100;  // run-time error of a failed read ("disk read error")
constexpr std::uint8_t kMessageLabelAttr = 14;
constexpr std::uint8_t kMessageNameAttr = 15;

// True (and the name replaced) when the file is in that directory; an empty one is no place.
bool FoundIn(const std::string& directory, std::string& name) {
  if (directory.empty() || !platform::FileExists(directory + name)) return false;
  name = directory + name;
  return true;
}

// Ends the program with an I/O error on an opened screen image file, closing it first.
[[noreturn]] void FailOnFile(platform::Stream file, const std::string& name, const char* what) {
  platform::CloseStream(file);
  platform::RunTimeError(kIoErrorCode, std::string(what) + " " + name);
}

}  // namespace

void ResetFileState() {
  MissingFileHook = nullptr;
  HookName.clear();
  ScreenFileDir.clear();
}

void FindScreenFile(std::string& name) {
  if (platform::NameHasFolder(name)) return;
  if (platform::FileExists(ScreenFileDir + name)) {
    name = ScreenFileDir + name;
    return;
  }
  // The program's own folder, the folder above the current one (the root for the root), and
  // the folder an installed program keeps its data in.
  if (FoundIn(platform::DirectoryPart(platform::ProgramPath()), name)) return;
  if (FoundIn(platform::DirectoryPart(platform::CurrentDirectory()), name)) return;
  FoundIn(platform::InstalledDataDirectory(), name);
}

void LoadScreen(std::string name, std::uint8_t page) {
  if (!CheckPage(page)) return;
  platform::Stream file = platform::kNoStream;
  for (;;) {
    FindScreenFile(name);
    if (platform::OpenForReading(name, file) == 0) break;
    if (MissingFileHook == nullptr) {
      ClearRow(LastRow);
      WriteStyled(1, LastRow, 0,
                  std::string(1, kMessageLabelAttr) + "CRT FILE " +
                      std::string(1, kMessageNameAttr) + name + " NOT FOUND");
      platform::EndProgram(0);
    }
    HookName = name;
    MissingFileHook();
    name = HookName;
    if (name.empty()) platform::EndProgram(0);
    if (name == kGiveUpName) return;
  }
  platform::StreamFacts facts;
  if (platform::DescribeStream(file, facts) != 0) FailOnFile(file, name, "cannot size");
  if (facts.Size >= kPageCellBytes) {
    if (platform::ReadExactly(file, PageTable[page]->Cells, kPageCellBytes) != 0) {
      FailOnFile(file, name, "cannot read");
    }
    if (!keyboard::ColourDisplay) RemapPage(page);
  }
  if (platform::CloseStream(file) != 0)
    platform::RunTimeError(kIoErrorCode, "cannot close " + name);
}

}  // namespace screen
