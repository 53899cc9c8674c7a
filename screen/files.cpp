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
std::string ScreenFileDir;                  // searched first; empty or ending in '/'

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
[[noreturn]] void FailOnFile(platform::FileHandle file, const std::string& name, const char* what) {
  platform::CloseFile(file);
  platform::RunTimeError(kIoErrorCode, std::string(what) + " " + name);
}

}  // namespace

void ResetFileState() {
  MissingFileHook = nullptr;
  HookName.clear();
  ScreenFileDir.clear();
}

void FindScreenFile(std::string& name) {
  if (name.find('/') != std::string::npos) return;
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
  platform::FileHandle file = -1;
  for (;;) {
    FindScreenFile(name);
    file = platform::OpenForReading(name);
    if (file >= 0) break;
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
  std::uint64_t size = 0;
  if (!platform::GetFileSize(file, size)) FailOnFile(file, name, "cannot size");
  if (size >= kPageCellBytes) {
    if (!platform::ReadBytes(file, PageTable[page]->Cells, kPageCellBytes)) {
      FailOnFile(file, name, "cannot read");
    }
    if (!keyboard::ColourDisplay) RemapPage(page);
  }
  if (!platform::CloseFile(file)) platform::RunTimeError(kIoErrorCode, "cannot close " + name);
}

}  // namespace screen
