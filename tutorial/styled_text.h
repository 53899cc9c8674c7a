// Inside the tutorial: the tour's texts as blocks of styled text placed on a page, each checked
// when the program is compiled, so that a text that would not fit its rows, or would leave one
// of them empty, can never be shown.
//
// Styled text: \001 blue, \002 green, \003 cyan, \004 red, \005 magenta, \016 yellow,
// \017 bright white; \022 breaks the line back to the start column; '~' shows as an apostrophe.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "screen/screen.h"

namespace tutorial {

// One styled text written from a column and row, one line on each of the rows Row to LastRow.
// The constructor runs at compile time and refuses (the build fails there) a text longer than
// 255 bytes, an attribute byte not followed by a shown character, a line break not followed by
// a shown character or an attribute byte, a line that would pass column 80, and any number of
// lines other than the rows from Row to LastRow. A column above 80 centres the text, whose
// longest line must then fit in 80 columns.
struct TextBlock {
  std::uint8_t Column;
  std::uint8_t Row;
  std::uint8_t LastRow;
  std::string_view Text;

  consteval TextBlock(int startColumn, int startRow, int endRow, std::string_view styled)
      : Column(static_cast<std::uint8_t>(startColumn)),
        Row(static_cast<std::uint8_t>(startRow)),
        LastRow(static_cast<std::uint8_t>(endRow)),
        Text(styled) {
    constexpr unsigned char kLineBreak = 18;
    auto isAttribute = [](unsigned char b) { return b <= 15; };
    auto isShown = [](unsigned char b) { return b > 15 && b != kLineBreak; };
    if (styled.empty() || styled.size() > 255) throw "a styled text holds 1 to 255 bytes";
    if (startColumn < 1 || startColumn > 81 || startRow < 1 || endRow > 25 || endRow < startRow) {
      throw "a text starts inside the page";
    }
    int width = 0;
    int lines = 1;
    for (std::size_t i = 0; i < styled.size(); ++i) {
      auto b = static_cast<unsigned char>(styled[i]);
      bool last = i + 1 == styled.size();
      auto next = last ? 0 : static_cast<unsigned char>(styled[i + 1]);
      if (isAttribute(b) && (last || !isShown(next)))
        throw "a shown character follows an attribute";
      if (b == kLineBreak) {
        if (last || next == kLineBreak) throw "a line break is followed by text";
        ++lines;
        width = 0;
      }
      if (isShown(b) && ++width > (startColumn > 80 ? 80 : 81 - startColumn)) {
        throw "a line passes column 80";
      }
    }
    if (lines != endRow - startRow + 1) throw "a block has one line on each of its rows";
  }
};

// True when the blocks that start at the column carry one line on every row from first to
// last, none of those rows twice and none of the blocks reaching outside them: a paragraph too
// long for one styled text stands in several blocks without a gap. For static_assert.
consteval bool FillsRows(std::span<const TextBlock> blocks, int column, int first, int last) {
  for (const TextBlock& block : blocks) {
    bool overlaps = block.Column == column && block.Row <= last && block.LastRow >= first;
    if (overlaps && (block.Row < first || block.LastRow > last)) return false;
  }
  for (int row = first; row <= last; ++row) {
    int lines = 0;
    for (const TextBlock& block : blocks) {
      if (block.Column == column && block.Row <= row && row <= block.LastRow) ++lines;
    }
    if (lines != 1) return false;
  }
  return true;
}

// Writes the block on the page.
inline void WriteBlock(std::uint8_t page, const TextBlock& block) {
  screen::WriteStyled(block.Column, block.Row, page, block.Text);
}

/* === The texts of the screens, as the checks of what each screen shows read them === */

// The blocks of text screen n (2, 3 or 9-17) in the order they are written; none for others.
std::span<const TextBlock> TextScreenBlocks(int screen);
// The title line as written on the title page (the title sequence shows it four rows higher,
// in the title box), the maker's notice, and the welcome box's text.
const TextBlock& TitleLine();
const TextBlock& MakersNotice();
const TextBlock& WelcomeText();

}  // namespace tutorial
