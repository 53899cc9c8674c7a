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

// Byte offset of cell (column, row) in Cells, counting cells as consecutive; -1 when the cell
// lies outside the page's 2000 cells (row 0, column 0 of row 1, past column 80 of row 25).
inline int CellOffset(int column, int row) {
  int cell = (row - 1) * kPageCols + (column - 1);
  return cell < 0 || cell >= kPageCells ? -1 : cell * 2;
}

// Writes a cell when it lies on the page; a cell outside the page is dropped.
inline void PutCell(ScreenPage& page, int column, int row, std::uint8_t character,
                    std::uint8_t attribute) {
  int at = CellOffset(column, row);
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
