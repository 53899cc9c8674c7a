// Rectangles of cells: clearing, filling, filling only the blanks, recolouring, and copying a
// rectangle from one page to a place on another.
#include <algorithm>
#include <vector>

#include "screen/internal.h"
#include "screen/screen.h"

namespace screen {

namespace {

// FillBlanks treats these characters as blank: 0, space and 255 (a blank in code page 437).
constexpr std::uint8_t kBlankSet[] = {0, 32, 255};

bool IsBlank(std::uint8_t character) {
  return std::find(std::begin(kBlankSet), std::end(kBlankSet), character) != std::end(kBlankSet);
}

// Calls visit(cell offset) for each cell of the rectangle that lies on the page, row by row.
template <typename Visit>
void ForEachCell(int left, int top, int right, int bottom, Visit visit) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      int at = PageOffset(column, row);
      if (at >= 0) visit(at);
    }
  }
}

}  // namespace

void ClearBlock(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                std::uint8_t page) {
  if (!CheckPage(page)) return;
  if (left > kPageCols || top > kPageRows) return;
  std::uint8_t* cells = PageTable[page]->Cells;
  ForEachCell(left, top, std::min<int>(right, kPageCols), std::min<int>(bottom, kPageRows),
              [&](int at) { cells[at] = cells[at + 1] = 0; });
}

void ClearRow(std::uint8_t row) {
  if (PageTable[0] == nullptr) return;
  std::uint8_t* cells = PageTable[0]->Cells;
  ForEachCell(1, row, kPageCols, row, [&](int at) { cells[at] = cells[at + 1] = 0; });
}

void FillBlock(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
               std::uint8_t page, std::uint8_t attribute, std::uint8_t character) {
  if (!CheckPage(page)) return;
  MapColour(attribute);
  std::uint8_t* cells = PageTable[page]->Cells;
  ForEachCell(left, top, right, bottom, [&](int at) {
    cells[at] = character;
    cells[at + 1] = attribute;
  });
}

void FillBlanks(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                std::uint8_t page, std::uint8_t attribute, std::uint8_t character) {
  if (!CheckPage(page)) return;
  MapColour(attribute);
  std::uint8_t* cells = PageTable[page]->Cells;
  ForEachCell(left, top, right, bottom, [&](int at) {
    if (!IsBlank(cells[at])) return;
    cells[at] = character;
    cells[at + 1] = attribute;
  });
}

void SetBlockAttr(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                  std::uint8_t page, std::uint8_t attribute) {
  if (!CheckPage(page)) return;
  if (left < 1 || right > kPageCols || top < 1 || bottom > kPageRows) return;
  MapColour(attribute);
  std::uint8_t* cells = PageTable[page]->Cells;
  ForEachCell(left, top, right, bottom, [&](int at) { cells[at + 1] = attribute; });
}

void CopyBlock(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
               std::uint8_t destLeft, std::uint8_t destTop, std::uint8_t sourcePage,
               std::uint8_t destPage) {
  if (!CheckPage(sourcePage) || !CheckPage(destPage)) return;
  const std::uint8_t* from = PageTable[sourcePage]->Cells;
  std::uint8_t* to = PageTable[destPage]->Cells;
  // The whole rectangle is read before anything is written, so a copy within one page gives
  // the rectangle as it stood, however source and destination overlap.
  struct Move {
    int To;
    std::uint8_t Character;
    std::uint8_t Attribute;
  };
  std::vector<Move> moves;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      int at = PageOffset(column, row);
      int there = PageOffset(destLeft + (column - left), destTop + (row - top));
      if (at >= 0 && there >= 0) moves.push_back({there, from[at], from[at + 1]});
    }
  }
  for (const Move& move : moves) {
    to[move.To] = move.Character;
    to[move.To + 1] = move.Attribute;
  }
}

}  // namespace screen
