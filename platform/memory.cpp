// The memory back end: a machine made of variables, so that tests can push keys, read the
// display as cells, move a virtual clock and watch the program end.
#include "platform/memory.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace platform {

namespace {

struct QueuedKey {
  Keystroke key;
  std::uint8_t shiftFlags;  // what ReadShiftFlags reports once this key has been taken
};

using Block = std::unique_ptr<void, decltype(&std::free)>;

constexpr int kDisplayPages = 8;  // the BIOS keeps a cursor for each of 8 display pages
constexpr std::uint8_t kBlankAttr = 7;

alignas(4096) unsigned char DisplayCells[kDisplayMemoryBytes];  // page 0's cell memory
std::uint8_t VideoMode = 3;                                     // current video mode
std::uint8_t ActivePage = 0;                                    // active display page
std::uint8_t CursorColumns[kDisplayPages] = {};  // cursor column of each page, 0-based
std::uint8_t CursorRows[kDisplayPages] = {};     // cursor row of each page, 0-based
std::uint8_t CursorStart = 6;                    // cursor shape: first scan line
std::uint8_t CursorEnd = 7;                      // cursor shape: last scan line
std::uint8_t Border = 0;                         // border colour
std::deque<QueuedKey> KeyQueue;                  // keystrokes not yet taken
std::uint8_t ShiftFlags = 0;                     // the shift-flags byte as it stands now
std::function<void()> KeyWaitHook;               // called at every key wait; empty for none
std::function<void()> DelayHook;                 // called at every delay; empty for none
std::uint8_t ConsoleAttr = kBlankAttr;           // the console layer's text attribute
bool BiosOutput = false;                         // console text goes through the BIOS
int Bells = 0;                                   // bells sounded since the reset
std::uint64_t ClockMs = 0;                       // virtual clock, moved on by Delay
std::map<std::string, std::string> Environment;  // the program's environment variables
std::size_t FreeMemory = 0;                      // the heap's largest free block
std::vector<Block> Blocks;  // every block handed out, kept to the end of the process
std::string OwnPath;        // what ProgramPath reports

// The main block of a US keyboard: characters without and with Shift, from a first scan code.
struct KeyRow {
  std::uint8_t firstScan;
  std::string_view plain;
  std::string_view shifted;
};
constexpr KeyRow kUsKeyRows[] = {
    {2, "1234567890-=", "!@#$%^&*()_+"},    // digit row, scan codes 2-13
    {16, "qwertyuiop[]", "QWERTYUIOP{}"},   // top letter row, 16-27
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},  // home row, 30-41
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},    // bottom row, 43-53
};

// Keys that are not in the rows above, by character.
struct SpecialKey {
  char character;
  std::uint8_t scanCode;
};
constexpr SpecialKey kUsSpecialKeys[] = {
    {' ', 57},    // space bar
    {'\r', 28},   // Enter
    {'\n', 28},   // Enter too, with character 13
    {'\x1b', 1},  // Esc
    {'\t', 15},   // Tab
    {'\b', 14},   // Backspace
};

constexpr std::uint8_t kShiftFlagLeftShift = 0x02;
constexpr std::uint8_t kShiftFlagCtrl = 0x04;

void BlankDisplay() {
  for (std::size_t i = 0; i < kDisplayMemoryBytes; i += 2) {
    DisplayCells[i] = ' ';
    DisplayCells[i + 1] = kBlankAttr;
  }
}

// The keystroke a US keyboard gives for a character, with the shift flags held for it.
QueuedKey UsKey(char c) {
  for (const SpecialKey& special : kUsSpecialKeys) {
    if (special.character == c) {
      std::uint8_t character = c == '\n' ? '\r' : static_cast<std::uint8_t>(c);
      return {{special.scanCode, character}, 0};
    }
  }
  for (const KeyRow& row : kUsKeyRows) {
    if (std::size_t at = row.plain.find(c); at != std::string_view::npos) {
      return {{static_cast<std::uint8_t>(row.firstScan + at), static_cast<std::uint8_t>(c)}, 0};
    }
    if (std::size_t at = row.shifted.find(c); at != std::string_view::npos) {
      return {{static_cast<std::uint8_t>(row.firstScan + at), static_cast<std::uint8_t>(c)},
              kShiftFlagLeftShift};
    }
  }
  auto character = static_cast<std::uint8_t>(c);
  if (character >= 1 && character <= 26) {  // Ctrl and a letter
    QueuedKey letter = UsKey(static_cast<char>('a' + character - 1));
    return {{letter.key.scanCode, character}, kShiftFlagCtrl};
  }
  return {{0, character}, 0};  // as typed on the keypad with Alt held
}

}  // namespace

/* === Set-up and observations === */

void ResetMemoryPlatform(const MemoryPlatformSetup& setup) {
  BlankDisplay();
  VideoMode = setup.videoMode;
  ActivePage = 0;
  for (int page = 0; page < kDisplayPages; ++page) CursorColumns[page] = CursorRows[page] = 0;
  CursorColumns[0] = setup.cursorColumn;
  CursorRows[0] = setup.cursorRow;
  CursorStart = setup.cursorStartLine;
  CursorEnd = setup.cursorEndLine;
  Border = 0;
  KeyQueue.clear();
  ShiftFlags = 0;
  KeyWaitHook = nullptr;
  DelayHook = nullptr;
  ConsoleAttr = kBlankAttr;
  BiosOutput = false;
  Bells = 0;
  ClockMs = 0;
  Environment = setup.environment;
  FreeMemory = setup.freeMemory;
  // Blocks stay allocated: state an earlier test left in a module may still point into them.
  OwnPath = setup.programPath;
  ResetExitChain();
}

void PushKey(std::uint8_t scanCode, std::uint8_t character, std::uint8_t shiftFlags) {
  KeyQueue.push_back({{scanCode, character}, shiftFlags});
}

void PushKeys(std::string_view text) {
  for (char c : text) KeyQueue.push_back(UsKey(c));
}

std::size_t QueuedKeys() {
  return KeyQueue.size();
}

void SetKeyWaitHook(std::function<void()> hook) {
  KeyWaitHook = std::move(hook);
}

void SetDelayHook(std::function<void()> hook) {
  DelayHook = std::move(hook);
}

std::array<std::uint8_t, kScreenBytes> SnapshotDisplay() {
  std::array<std::uint8_t, kScreenBytes> cells{};
  std::memcpy(cells.data(), DisplayCells, kScreenBytes);
  return cells;
}

std::uint64_t VirtualClockMs() {
  return ClockMs;
}

int BellCount() {
  return Bells;
}

std::uint8_t ShownBorderColour() {
  return Border;
}

bool BiosOutputInUse() {
  return BiosOutput;
}

void SetFreeMemory(std::size_t bytes) {
  FreeMemory = bytes;
}

/* === Start-up === */

void StartPlatform() {
  std::uint8_t mode = GetVideoMode();
  if (mode > 3 && mode != 7) SetVideoMode(3);
  std::uint8_t character = 0;
  std::uint8_t attribute = 0;
  ReadCellAtCursor(0, character, attribute);
  ConsoleAttr = attribute & 0x7F;
}

/* === Display === */

unsigned char* DisplayMemory() {
  return DisplayCells;
}

std::uint8_t GetVideoMode() {
  return VideoMode;
}

void SetVideoMode(std::uint8_t mode) {
  VideoMode = mode;
  BlankDisplay();
  ActivePage = 0;
  for (int page = 0; page < kDisplayPages; ++page) CursorColumns[page] = CursorRows[page] = 0;
}

std::uint8_t GetActivePage() {
  return ActivePage;
}

void SelectActivePage(std::uint8_t page) {
  ActivePage = page % kDisplayPages;
}

void GetCursorPosition(std::uint8_t page, std::uint8_t& column, std::uint8_t& row) {
  column = CursorColumns[page % kDisplayPages];
  row = CursorRows[page % kDisplayPages];
}

void SetCursorPosition(std::uint8_t page, std::uint8_t column, std::uint8_t row) {
  CursorColumns[page % kDisplayPages] = column;
  CursorRows[page % kDisplayPages] = row;
}

void GetCursorShape(std::uint8_t& startLine, std::uint8_t& endLine) {
  startLine = CursorStart;
  endLine = CursorEnd;
}

void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  CursorStart = startLine;
  CursorEnd = endLine;
}

void ReadCellAtCursor(std::uint8_t page, std::uint8_t& character, std::uint8_t& attribute) {
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  GetCursorPosition(page, column, row);
  // Only page 0 has cell memory here; the other pages, and places off the screen, read blank.
  if (page != 0 || column >= kScreenCols || row >= kScreenRows) {
    character = ' ';
    attribute = kBlankAttr;
    return;
  }
  std::size_t at = (static_cast<std::size_t>(row) * kScreenCols + column) * 2;
  character = DisplayCells[at];
  attribute = DisplayCells[at + 1];
}

void SetBorderColour(std::uint8_t colour) {
  Border = colour;
}

/* === Keyboard === */

Keystroke ReadKeystroke() {
  if (KeyWaitHook) {
    std::function<void()> hook = KeyWaitHook;  // the hook may replace itself
    hook();
  }
  if (KeyQueue.empty()) throw KeysExhausted{};
  QueuedKey next = KeyQueue.front();
  KeyQueue.pop_front();
  ShiftFlags = next.shiftFlags;
  return next.key;
}

std::uint8_t ReadShiftFlags() {
  return ShiftFlags;
}

/* === Console === */

std::uint8_t GetConsoleTextAttr() {
  return ConsoleAttr;
}

void SetConsoleTextAttr(std::uint8_t attribute) {
  ConsoleAttr = attribute;
}

void UseBiosOutput() {
  BiosOutput = true;
}

void SoundBell() {
  ++Bells;
}

void Delay(unsigned milliseconds) {
  ClockMs += milliseconds;
  if (DelayHook) {
    std::function<void()> hook = DelayHook;  // the hook may replace itself
    hook();
  }
}

/* === Environment and files === */

std::string GetEnvironment(const char* name) {
  auto found = Environment.find(name);
  return found == Environment.end() ? std::string() : found->second;
}

std::string ProgramPath() {
  return OwnPath;
}

/* === Heap === */

std::size_t LargestFreeBlock() {
  return FreeMemory;
}

void* AllocateBlock(std::size_t bytes) {
  if (bytes > FreeMemory) return nullptr;
  std::size_t rounded = bytes == 0 ? 16 : (bytes + 15) / 16 * 16;
  if (rounded < bytes) return nullptr;  // rounding overflowed
  Block block(std::aligned_alloc(16, rounded), &std::free);
  if (!block) return nullptr;
  std::memset(block.get(), 0, rounded);
  FreeMemory -= bytes;
  Blocks.push_back(std::move(block));
  return Blocks.back().get();
}

/* === Program end === */

[[noreturn]] void FinishProgram(int exitCode) {
  throw ProgramEnded{exitCode};
}

}  // namespace platform
