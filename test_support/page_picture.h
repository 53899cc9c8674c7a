// Test support: the cells of a screen page, and pictures of them (text_pictures.h draws them),
// so that a failing test shows the page.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "screen/screen.h"
#include "test_support/text_pictures.h"

namespace test_support {

// The character of a cell (column 1-80, row 1-25) of an allocated page.
inline std::uint8_t CellChar(std::uint8_t page, int column, int row) {
  return screen::PageTable[page]->Cells[platform::CellOffset(column - 1, row - 1)];
}

// The characters of a rectangle of a page (the whole page by default), rows joined by '\n'.
inline std::string PageText(std::uint8_t page, int left = 1, int top = 1, int right = 80,
                            int bottom = 25) {
  if (page >= screen::kPageCount || screen::PageTable[page] == nullptr) {
    return "(page not allocated)";
  }
  return CellsText(screen::PageTable[page]->Cells, left, top, right, bottom);
}

// The attributes of the same rectangle (see CellsAttrs).
inline std::string PageAttrs(std::uint8_t page, int left = 1, int top = 1, int right = 80,
                             int bottom = 25, const AttrLegend& legend = {}) {
  if (page >= screen::kPageCount || screen::PageTable[page] == nullptr) {
    return "(page not allocated)";
  }
  return CellsAttrs(screen::PageTable[page]->Cells, left, top, right, bottom, legend);
}

}  // namespace test_support
