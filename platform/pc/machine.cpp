// The emulated PC, once for every back end: its state block and the operations on it (display
// memory, video mode, display pages and their cursors, cursor shape, border, the keyboard's
// shift flags and Insert toggle, the console attribute, the heap), and the platform's start-up.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/pc/pc.h"

namespace platform {

MachineState Machine;  // the one machine, shared by the operations and the back end

namespace {

// A heap block, aligned to 16 by the language's own aligned new (the C library's aligned_alloc is
// not in every system's: Windows's has none).
constexpr std::align_val_t kBlockAlignment{16};
struct FreeBlock {
  void operator()(void* block) const { ::operator delete(block, kBlockAlignment); }
};
using Block = std::unique_ptr<void, FreeBlock>;

std::vector<Block> Blocks;  // every heap block handed out, kept to the end of the process

constexpr std::size_t kPowerOnHeapBytes = std::size_t{1} << 30;
constexpr std::uint8_t kScanLineBits = 0x1F;  // of a cursor start or end line

void BlankDisplay() {
  for (std::size_t i = 0; i < kDisplayMemoryBytes; i += 2) {
    Machine.Cells[i] = kBlankCharacter;
    Machine.Cells[i + 1] = kBlankAttribute;
  }
}

void HomeCursors() {
  for (int page = 0; page < kDisplayPages; ++page) {
    Machine.CursorColumns[page] = 0;
    Machine.CursorRows[page] = 0;
  }
}

bool IsTextMode(std::uint8_t mode) {
  return mode <= kColourMode || mode == kMonochromeMode;
}

// The page a page number names: its low three bits.
int PageOf(std::uint8_t page) {
  return page % kDisplayPages;
}

}  // namespace

/* === The machine's state === */

void ResetMachineState() {
  BlankDisplay();
  Machine.VideoMode = kColourMode;
  Machine.ActivePage = 0;
  HomeCursors();
  Machine.CursorStartLine = kColourCursorStart;
  Machine.CursorEndLine = kColourCursorEnd;
  Machine.Border = 0;
  Machine.ConsoleAttr = kBlankAttribute;
  Machine.BiosOutput = false;
  Machine.FreeHeap = kPowerOnHeapBytes;
  Machine.KeyShiftFlags = 0;
  Machine.InsertOn = false;
  // Blocks stay allocated: state an earlier test left in a module may still point into them.
}

bool CursorShapeShown() {
  return (Machine.CursorStartLine & kCursorHiddenBit) == 0;
}

bool CursorShapeTall() {
  return (Machine.CursorEndLine & kScanLineBits) > (Machine.CursorStartLine & kScanLineBits) + 1;
}

/* === Start-up === */

void StartPlatform(Showing showing) {
  StartBackEnd(showing);
  if (!IsTextMode(Machine.VideoMode)) SetVideoMode(kColourMode);
  std::uint8_t character = 0;
  std::uint8_t attribute = 0;
  ReadCellAtCursor(0, character, attribute);
  Machine.ConsoleAttr = attribute & static_cast<std::uint8_t>(~kBlinkBit);
}

/* === Display === */

unsigned char* DisplayMemory() {
  return Machine.Cells;
}

std::uint8_t GetVideoMode() {
  return Machine.VideoMode;
}

void SetVideoMode(std::uint8_t mode) {
  Machine.VideoMode = IsTextMode(mode) ? mode : kColourMode;
  BlankDisplay();
  Machine.ActivePage = 0;
  HomeCursors();
}

std::uint8_t GetActivePage() {
  return Machine.ActivePage;
}

void SelectActivePage(std::uint8_t page) {
  Machine.ActivePage = static_cast<std::uint8_t>(PageOf(page));
}

void GetCursorPosition(std::uint8_t page, std::uint8_t& column, std::uint8_t& row) {
  column = Machine.CursorColumns[PageOf(page)];
  row = Machine.CursorRows[PageOf(page)];
}

void SetCursorPosition(std::uint8_t page, std::uint8_t column, std::uint8_t row) {
  Machine.CursorColumns[PageOf(page)] = column;
  Machine.CursorRows[PageOf(page)] = row;
}

void GetCursorShape(std::uint8_t& startLine, std::uint8_t& endLine) {
  startLine = Machine.CursorStartLine;
  endLine = Machine.CursorEndLine;
}

void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  Machine.CursorStartLine = startLine;
  Machine.CursorEndLine = endLine;
}

void ReadCellAtCursor(std::uint8_t page, std::uint8_t& character, std::uint8_t& attribute) {
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  GetCursorPosition(page, column, row);
  // Only page 0 has cell memory; the other pages, and places off the screen, read blank.
  if (PageOf(page) != 0 || column >= kScreenCols || row >= kScreenRows) {
    character = kBlankCharacter;
    attribute = kBlankAttribute;
    return;
  }
  character = Machine.Cells[CellOffset(column, row)];
  attribute = Machine.Cells[CellOffset(column, row) + 1];
}

void SetBorderColour(std::uint8_t colour) {
  Machine.Border = colour;
}

/* === Keyboard === */

Keystroke ReadKeystroke() {
  const KeyPress press = ReadKeyPress();
  Machine.KeyShiftFlags = press.ShiftFlags & static_cast<std::uint8_t>(~kShiftFlagInsert);
  // The Ins key proper; the keypad's Ins key typing its digit '0' leaves Insert alone.
  if (press.Key.ScanCode == kScanIns && press.Key.Character == 0) {
    Machine.InsertOn = !Machine.InsertOn;
  }
  return press.Key;
}

std::uint8_t ReadShiftFlags() {
  std::uint8_t flags = Machine.KeyShiftFlags;
  ReadHeldShiftFlags(flags);
  flags &= static_cast<std::uint8_t>(~kShiftFlagInsert);
  return Machine.InsertOn ? static_cast<std::uint8_t>(flags | kShiftFlagInsert) : flags;
}

/* === Console === */

std::uint8_t GetConsoleTextAttr() {
  return Machine.ConsoleAttr;
}

void SetConsoleTextAttr(std::uint8_t attribute) {
  Machine.ConsoleAttr = attribute;
}

void UseBiosOutput() {
  Machine.BiosOutput = true;
}

/* === Heap === */

std::size_t LargestFreeBlock() {
  return Machine.FreeHeap;
}

void* AllocateBlock(std::size_t bytes) {
  if (bytes > Machine.FreeHeap) return nullptr;
  std::size_t rounded = bytes == 0 ? 16 : (bytes + 15) / 16 * 16;
  if (rounded < bytes) return nullptr;  // rounding overflowed
  Block block(::operator new(rounded, kBlockAlignment, std::nothrow));
  if (!block) return nullptr;
  std::memset(block.get(), 0, rounded);
  Machine.FreeHeap -= bytes;
  Blocks.push_back(std::move(block));
  return Blocks.back().get();
}

}  // namespace platform
