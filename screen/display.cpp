// The display as a whole: the library's start-up ("SCRN", "VEC", page 0 bound to the display
// memory), the cursor and border operations, and the exit handler that gives the user back the
// display as it was.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "keyboard/keyboard.h"
#include "platform/platform.h"
#include "screen/internal.h"
#include "screen/screen.h"

namespace screen {

namespace {

// The display as the user had it when the program started.
struct DisplayStateRecord {
  std::uint8_t Mode;             // video mode
  std::uint8_t ActivePage;       // active display page
  std::uint8_t CursorStartLine;  // cursor shape: first scan line
  std::uint8_t CursorEndLine;    // cursor shape: last scan line
  std::uint8_t CursorColumn;     // cursor column, 1-based
  std::uint8_t CursorRow;        // cursor row, 1-based
  std::uint8_t CursorAttr;       // attribute of the cell under the cursor
};

DisplayStateRecord SavedDisplay = {};  // filled at every start
std::uint8_t BorderColour = 0;         // border colour to leave behind at exit
ScreenPage* SavedScreen = nullptr;     // the user's page 0 record when "VEC" says SAVE
platform::ExitHandler PreviousExitHandler = nullptr;  // the chain's head before RestoreAtExit
bool RestoreAtExitInstalled = false;  // "VEC" said SAVE and RestoreAtExit is in the chain
bool RestoreAtExitDone = false;       // RestoreAtExit has run
// The heap block of HookName's buffer (the name itself is a std::string). Start-up takes it, so
// that a start without 80 bytes of heap stops with run-time error 203.
void* HookNameBlock = nullptr;

constexpr std::size_t kVecChars = 8;  // only the first 8 characters of "VEC" count
constexpr std::string_view kSaveWord = "SAVE";
constexpr std::size_t kHookNameBytes = 80;  // the heap block HookName's buffer takes
constexpr int kHeapOverflow = 203;          // run-time error of an exhausted heap

// A new heap block, or the heap-overflow stop.
void* AllocateOrStop(std::size_t bytes, const char* what) {
  void* block = platform::AllocateBlock(bytes);
  if (block == nullptr)
    platform::RunTimeError(kHeapOverflow, std::string("heap overflow (") + what + ")");
  return block;
}

// Reads an integer: leading blanks, an optional sign, then decimal digits or '$' and hex
// digits, and nothing after them. False when the text is not such a number.
bool ReadInteger(std::string_view text, long long& value) {
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return false;
  bool negative = text[at] == '-';
  if (text[at] == '+' || text[at] == '-') ++at;
  int base = 10;
  if (at < text.size() && text[at] == '$') {
    base = 16;
    ++at;
  }
  if (at == text.size()) return false;
  long long number = 0;
  for (; at < text.size(); ++at) {
    int digit = platform::HexDigitValue(text[at]);
    if (digit < 0 || digit >= base) return false;
    number = number * base + digit;  // at most 8 characters: no overflow
  }
  value = negative ? -number : number;
  return true;
}

}  // namespace

void ResetDisplayState() {
  SavedDisplay = {};
  BorderColour = 0;
  SavedScreen = nullptr;
  PreviousExitHandler = nullptr;
  RestoreAtExitInstalled = false;
  RestoreAtExitDone = false;
}

void ResetScreenState() {
  ResetPageState();
  ResetFrameState();
  ResetFileState();
  ResetDisplayState();
}

/* === Start-up === */

namespace {

// Remembers the display state as the user has it at start.
void SaveDisplayState() {
  SavedDisplay.Mode = platform::GetVideoMode();
  SavedDisplay.ActivePage = platform::GetActivePage();
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  platform::GetCursorPosition(0, column, row);
  SavedDisplay.CursorColumn = static_cast<std::uint8_t>(column + 1);
  SavedDisplay.CursorRow = static_cast<std::uint8_t>(row + 1);
  platform::GetCursorShape(SavedDisplay.CursorStartLine, SavedDisplay.CursorEndLine);
  std::uint8_t character = 0;
  platform::ReadCellAtCursor(0, character, SavedDisplay.CursorAttr);
}

// "VEC": SAVE (in its first 8 characters) installs RestoreAtExit and keeps the user's screen;
// a number after it is the border colour to leave behind.
void ReadVecSetting() {
  std::string vec = platform::GetEnvironment("VEC").substr(0, kVecChars);
  if (vec.find(kSaveWord) != std::string::npos) {
    PreviousExitHandler = platform::GetExitHandler();
    platform::SetExitHandler(RestoreAtExit);
    RestoreAtExitInstalled = true;
    SavedScreen = static_cast<ScreenPage*>(AllocateOrStop(kPageRecordBytes, "SavedScreen"));
    SaveCursor();
    std::memcpy(SavedScreen, PageTable[0], kPageRecordBytes);
    vec.erase(0, kSaveWord.size());
  } else {
    PreviousExitHandler = nullptr;
  }
  BorderColour = 0;
  long long number = 0;
  if (!vec.empty() && ReadInteger(vec, number)) BorderColour = static_cast<std::uint8_t>(number);
}

}  // namespace

void InitScreenLibrary() {
  InitColourMap();
  ScreenFileDir = platform::AsFolderPrefix(platform::GetEnvironment("SCRN"));
  std::fill(std::begin(PageTable), std::end(PageTable), nullptr);
  SavedScreen = nullptr;
  SaveDisplayState();
  PageTable[0] = reinterpret_cast<ScreenPage*>(platform::DisplayMemory());
  ReadVecSetting();
  SetBorder(0);
  MissingFileHook = nullptr;
  HookNameBlock = AllocateOrStop(kHookNameBytes, "HookName");
  HookName.clear();
}

/* === Cursor and border === */

void SaveCursor() {
  if (PageTable[0] == nullptr) return;
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  platform::GetCursorPosition(0, column, row);
  PageTable[0]->SavedCol = static_cast<std::uint16_t>(column + 1);
  PageTable[0]->SavedRow = static_cast<std::uint16_t>(row + 1);
}

void RestoreCursor(std::int16_t rowOffset) {
  if (!CheckPage(0)) return;
  SetCursor(PageTable[0]->SavedCol, static_cast<std::uint16_t>(PageTable[0]->SavedRow + rowOffset));
}

void SetCursor(std::uint16_t column, std::uint16_t row) {
  std::uint8_t page = platform::GetActivePage();
  // Row and column as one 16-bit value, less 0101h in one step: a column of 0 borrows a row.
  auto position = static_cast<std::uint16_t>(((row & 0xFF) << 8 | (column & 0xFF)) - 0x0101);
  platform::SetCursorPosition(page, static_cast<std::uint8_t>(position & 0xFF),
                              static_cast<std::uint8_t>(position >> 8));
}

void SetBorder(std::uint8_t colour) {
  platform::SetBorderColour(colour);
}

/* === Restoration === */

void RestoreDisplayState() {
  platform::UseBiosOutput();
  std::uint8_t current = platform::GetVideoMode();
  if (current != SavedDisplay.Mode) {
    // Back to monochrome: the screen shown now moves into monochrome display memory, with its
    // colours mapped; setting the mode blanks the display, so it waits in a block meanwhile.
    bool toMonochrome =
        SavedDisplay.Mode == platform::kMonochromeMode && current != platform::kMonochromeMode;
    void* shown = nullptr;
    if (toMonochrome) {
      shown = AllocateOrStop(kPageRecordBytes, "display restoration");
      std::memcpy(shown, PageTable[0], kPageRecordBytes);
    }
    platform::SetVideoMode(SavedDisplay.Mode);
    if (toMonochrome) {
      PageTable[0] = reinterpret_cast<ScreenPage*>(platform::DisplayMemory());
      std::memcpy(PageTable[0]->Cells, shown, kPageCellBytes);
      RemapPage(0);
    }
  }
  if (SavedDisplay.ActivePage > 0) platform::SelectActivePage(SavedDisplay.ActivePage);
  platform::SetCursorShape(SavedDisplay.CursorStartLine, SavedDisplay.CursorEndLine);
  SetBorder(BorderColour);
  platform::SetConsoleTextAttr(SavedDisplay.CursorAttr);
  platform::SetCursorPosition(SavedDisplay.ActivePage,
                              static_cast<std::uint8_t>(SavedDisplay.CursorColumn - 1),
                              static_cast<std::uint8_t>(SavedDisplay.CursorRow - 1));
}

void RestoreAtExit() {
  if (!RestoreAtExitInstalled || RestoreAtExitDone) return;
  RestoreAtExitDone = true;
  platform::SetExitHandler(PreviousExitHandler);
  RestoreDisplayState();
  if (SavedScreen != nullptr) {
    std::memcpy(PageTable[0], SavedScreen, kPageRecordBytes);
    RestoreCursor(-1);
  }
}

}  // namespace screen
