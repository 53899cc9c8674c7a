// Test support: a screen page drawn as text, so that a failing test shows the picture. The
// characters come out as their code page 437 glyphs in UTF-8 (character 0 as '.'), the
// attributes as a parallel text of one hex digit per cell (0-F) or a letter the test names.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/platform.h"
#include "screen/screen.h"

namespace screen {

namespace page_picture {

// Attributes above 15 that a picture shows by a letter of the test's choosing.
using AttrLegend = std::map<std::uint8_t, char>;

inline const std::uint8_t* CellBytes(std::uint8_t page, int column, int row) {
  return &PageTable[page]->Cells[((row - 1) * 80 + (column - 1)) * 2];
}

}  // namespace page_picture

// The character of a cell (column 1-80, row 1-25) of an allocated page.
inline std::uint8_t CellChar(std::uint8_t page, int column, int row) {
  return page_picture::CellBytes(page, column, row)[0];
}

// The attribute of a cell of an allocated page.
inline std::uint8_t CellAttr(std::uint8_t page, int column, int row) {
  return page_picture::CellBytes(page, column, row)[1];
}

// The characters of a rectangle of a page (the whole page by default), rows joined by '\n'.
inline std::string PageText(std::uint8_t page, int left = 1, int top = 1, int right = 80,
                            int bottom = 25) {
  if (page >= kPageCount || PageTable[page] == nullptr) return "(page not allocated)";
  std::string text;
  for (int row = top; row <= bottom; ++row) {
    if (row > top) text += '\n';
    for (int column = left; column <= right; ++column) {
      const std::uint8_t character = CellChar(page, column, row);
      text += character == 0 ? std::string(".") : platform::GlyphUtf8(character);
    }
  }
  return text;
}

// The attributes of the same rectangle: 0-F for attributes 0-15, the legend's letter for the
// others, '?' for an attribute above 15 that the legend does not name.
inline std::string PageAttrs(std::uint8_t page, int left = 1, int top = 1, int right = 80,
                             int bottom = 25, const page_picture::AttrLegend& legend = {}) {
  if (page >= kPageCount || PageTable[page] == nullptr) return "(page not allocated)";
  std::string text;
  for (int row = top; row <= bottom; ++row) {
    if (row > top) text += '\n';
    for (int column = left; column <= right; ++column) {
      std::uint8_t attribute = CellAttr(page, column, row);
      auto named = legend.find(attribute);
      if (named != legend.end()) {
        text += named->second;
      } else {
        text += attribute < 16 ? "0123456789ABCDEF"[attribute] : '?';
      }
    }
  }
  return text;
}

}  // namespace screen
