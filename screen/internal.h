// What the screen/ sources share among themselves: cell addressing that never leaves a page,
// and the resets of each source's state.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "screen/screen.h"

namespace screen {

// A page holds the display's 80x25 cells.
constexpr int kPageCols = platform::kScreenCols;
constexpr int kPageRows = platform::kScreenRows;
constexpr int kPageCells = kPageCols * kPageRows;

// Byte offset of cell (column 1-80, row 1-25) in a page's Cells, counting cells as consecutive
// (a column past 80 runs on into the next row); -1 when the cell lies outside the page's 2000
// cells (row 0, column 0 of row 1, past column 80 of row 25).
inline int PageOffset(int column, int row) {
  int cell = (row - 1) * kPageCols + (column - 1);
  return cell < 0 || cell >= kPageCells
             ? -1
             : static_cast<int>(platform::CellOffset(column - 1, row - 1));
}

// Writes a cell (column 1-80, row 1-25) when it lies on the page; a cell outside it is dropped.
inline void PutPageCell(ScreenPage& page, int column, int row, std::uint8_t character,
                        std::uint8_t attribute) {
  int at = PageOffset(column, row);
  if (at < 0) return;
  page.Cells[at] = character;
  page.Cells[at + 1] = attribute;
}

// The start values of each source's state; ResetScreenState calls them all.
void ResetPageState();
void ResetFrameState();
void ResetFileState();
void ResetDisplayState();

}  // namespace screen
