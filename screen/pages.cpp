// Screen pages and styled text: the page table, the page test with its error box, whole-page
// copies and clears, page allocation, the colour map, and the three text writers.
#include <algorithm>
#include <cstring>
#include <string>

#include "keyboard/keyboard.h"
#include "platform/platform.h"
#include "screen/internal.h"
#include "screen/screen.h"

namespace screen {

ScreenPage* PageTable[kPageCount] = {};  // pages 0-17; nullptr where not allocated
std::uint8_t ColourMap[256] = {};        // attribute -> attribute shown (identity on colour)
std::uint8_t LastCol = 1;                // column after the last text write
std::uint8_t LastRow = 1;                // row of the last text write

namespace {

constexpr std::size_t kMaxTextBytes = 255;      // texts longer than this are cut
constexpr std::size_t kFreeBeforeStart = 4096;  // below this AllocatePages does nothing
constexpr std::size_t kFreeBeforePage = 8192;   // below this no further page is taken
constexpr char kLineBreak = 18;                 // styled text: back to the start column, next row
constexpr std::uint8_t kLastAttrByte = 15;      // styled text bytes 0-15 set the attribute

// Monochrome replacements for the colours that would not show on a monochrome display.
struct MonoEntry {
  std::uint8_t Colour;
  std::uint8_t Shown;
};
constexpr MonoEntry kMonoEntries[] = {
    {1, 6},   // blue: brown (underlined on monochrome)
    {4, 14},  // red: yellow (bright)
    {5, 15},  // magenta: bright white
    {9, 14},  // light blue: yellow (bright)
};

// The error box's pieces; the page number goes between kBoxMiddle and kBoxEnd.
const std::string kBoxTop = "\x01\xDA" + std::string(37, '\xC4') + "\xBF";
const std::string kBoxBottom = "\x01\xC0" + std::string(37, '\xC4') + "\xD9";
const std::string kBoxMiddle = "\x01\xB3\x04 ERROR:\x0E  NO ALLOCATED\x0F ScA[\x02";
const std::string kBoxEnd = "\x0F]\x0E MEMORY";
const std::string kBoxRightSide = "\x01\xB3";

// The error box for a page that is not allocated, on the display (when it is bound).
void ShowPageErrorBox(std::uint8_t page) {
  if (PageTable[0] == nullptr) return;
  ClearBlock(18, 9, 60, 13, 0);
  WriteStyled(20, 10, 0, kBoxTop);
  WriteStyled(20, 11, 0, kBoxMiddle + std::to_string(page) + kBoxEnd);
  WriteStyled(58, 11, 0, kBoxRightSide);
  WriteStyled(20, 12, 0, kBoxBottom);
}

// Column a centred text of that many shown bytes starts in.
std::uint8_t CentredColumn(std::size_t shown) {
  int column = 40 - static_cast<int>(std::min<std::size_t>(shown, 80)) / 2;
  return static_cast<std::uint8_t>(std::max(column, 1));
}

// Writes plain bytes from the column on, cut at column 80, and sets the continuation position.
void WritePlain(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, ScreenPage& page,
                std::string_view text) {
  int at = column == 0 ? LastCol : column;
  int onRow = row == 0 ? LastRow : row;
  for (char c : text) {
    if (at > kPageCols) break;
    PutPageCell(page, at, onRow, static_cast<std::uint8_t>(c), attribute);
    ++at;
  }
  LastCol = static_cast<std::uint8_t>(at);
  LastRow = static_cast<std::uint8_t>(onRow);
}

}  // namespace

void ResetPageState() {
  std::fill(std::begin(PageTable), std::end(PageTable), nullptr);
  for (int i = 0; i < 256; ++i) ColourMap[i] = static_cast<std::uint8_t>(i);
  LastCol = 1;
  LastRow = 1;
}

/* === Pages === */

bool CheckPage(std::uint8_t page) {
  if (page < kPageCount && PageTable[page] != nullptr) return true;
  ShowPageErrorBox(page);
  platform::SoundBell();
  keyboard::ReadKeyCode();
  return false;
}

void CopyPage(std::uint8_t source, std::uint8_t destination) {
  if (!CheckPage(source) || !CheckPage(destination)) return;
  ScreenPage& from = *PageTable[source];
  ScreenPage& to = *PageTable[destination];
  if (source == 0) {
    SaveCursor();
    to.SavedCol = from.SavedCol;
    to.SavedRow = from.SavedRow;
  }
  std::memmove(to.Cells, from.Cells, kPageCellBytes);
  if (destination == 0) {
    to.SavedCol = from.SavedCol;
    to.SavedRow = from.SavedRow;
  }
}

void ClearPage(std::uint8_t page) {
  if (!CheckPage(page)) return;
  std::memset(PageTable[page]->Cells, 0, kPageCellBytes);
}

void AllocatePages(std::uint8_t n) {
  if (platform::LargestFreeBlock() < kFreeBeforeStart) return;
  for (int i = 1; i <= std::min<int>(n, kPageCount - 1); ++i) {
    if (PageTable[i] != nullptr) continue;  // pages live to the end; none is replaced
    if (platform::LargestFreeBlock() < kFreeBeforePage) break;
    auto* page = static_cast<ScreenPage*>(platform::AllocateBlock(kPageRecordBytes));
    if (page == nullptr) break;
    page->SavedCol = kFreshCursorField;
    page->SavedRow = kFreshCursorField;
    PageTable[i] = page;
  }
  SetFrame("S");
  if (!CheckPage(n)) platform::EndProgram(0);
}

/* === Colours === */

void InitColourMap() {
  for (int i = 0; i < 256; ++i) ColourMap[i] = static_cast<std::uint8_t>(i);
  if (keyboard::ColourDisplay) return;
  for (const MonoEntry& entry : kMonoEntries) ColourMap[entry.Colour] = entry.Shown;
}

void MapColour(std::uint8_t& attribute) {
  if (attribute != 0) attribute = ColourMap[attribute];
}

void RemapPage(std::uint8_t page) {
  if (!CheckPage(page)) return;
  std::uint8_t* cells = PageTable[page]->Cells;
  for (std::size_t at = 1; at < kPageCellBytes; at += 2) cells[at] = ColourMap[cells[at]];
}

/* === Text === */

void WriteStyled(std::uint8_t column, std::uint8_t row, std::uint8_t page, std::string_view text) {
  if (!CheckPage(page)) return;
  ScreenPage& target = *PageTable[page];
  text = text.substr(0, kMaxTextBytes);
  if (column > kPageCols) {
    auto shown = std::count_if(text.begin(), text.end(),
                               [](char c) { return static_cast<std::uint8_t>(c) > kLastAttrByte; });
    column = CentredColumn(static_cast<std::size_t>(shown));
  }
  int start = column == 0 ? LastCol : column;
  int onRow = row == 0 ? LastRow : row;
  int at = PageOffset(start, onRow);
  std::uint8_t attribute = at < 0 ? 0 : target.Cells[at + 1];
  int k = 0;  // characters shown so far on this line
  // Every byte keeps its meaning wherever it stands: of two attribute bytes the second wins,
  // and each line break moves one row down, also at the end of a text.
  for (char c : text) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte <= kLastAttrByte) {
      attribute = byte;
      MapColour(attribute);
    } else if (c == kLineBreak) {
      ++onRow;
      k = 0;
    } else {
      PutPageCell(target, start + k, onRow, c == '~' ? '\'' : byte, attribute);
      ++k;
    }
  }
  LastCol = static_cast<std::uint8_t>(start + k);
  LastRow = static_cast<std::uint8_t>(onRow);
}

void WriteText(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, std::uint8_t page,
               std::string_view text) {
  if (!CheckPage(page)) return;
  MapColour(attribute);
  text = text.substr(0, kMaxTextBytes);
  if (column > kPageCols) column = CentredColumn(text.size());
  WritePlain(column, row, attribute, *PageTable[page], text);
}

void WriteNumber(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, std::uint8_t page,
                 std::int32_t value) {
  if (!CheckPage(page)) return;
  MapColour(attribute);
  WritePlain(column, row, attribute, *PageTable[page], std::to_string(value));
}

}  // namespace screen
