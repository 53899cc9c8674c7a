// The display's text for a screen reader: what is kept of a row, what is left out, and how rows
// and blanks are joined.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/pc/pc.h"

namespace {

using platform::ScreenText;

// A blank display (space, attribute 7) with the given characters written from a row's start;
// attribute bytes that would read as letters show that only characters count.
struct Cells {
  std::array<unsigned char, platform::kScreenBytes> Bytes{};

  Cells() {
    for (std::size_t i = 0; i < Bytes.size(); i += 2) {
      Bytes[i] = ' ';
      Bytes[i + 1] = 'A';
    }
  }
  Cells& Row(int row, const std::string& characters) {
    for (std::size_t i = 0; i < characters.size(); ++i) {
      Bytes[platform::CellOffset(static_cast<int>(i), row)] =
          static_cast<unsigned char>(characters[i]);
    }
    return *this;
  }
};

TEST(ScreenTextTest, RowsKeepTheirCharactersAndLoseTheirDrawing) {
  struct Case {
    const char* Name;
    std::string Row;
    std::string Expected;
  };
  const Case cases[] = {
      {"plain words", "  PRESS ANY KEY  ", "PRESS ANY KEY"},
      {"runs of blanks become one", "SORT      SORT THE LINES", "SORT SORT THE LINES"},
      {"a frame around the text", "\xBA THE OPTIONS \xBA", "THE OPTIONS"},
      {"a frame between words", "ONE\xB3TWO\xC4\xC4\xC5THREE", "ONE TWO THREE"},
      {"shades and blocks", "\xB0\xB1\xB2OK\xDB\xDC\xDD\xDE\xDF", "OK"},
      {"the backdrop's dot", "\xF9\xF9WHEN\xF9THE\xF9\xF9", "WHEN THE"},
      {"letters beyond ASCII", "caf\x82 \xE1 \xE0=\xE3r\xFD", "café ß α=πr²"},
      {"the glyphs of control characters", "\x18 \x10 \x03 \x7F", "↑ ► ♥ ⌂"},
      {"other symbols stay", "ORDTOUR \xFA THE \xFE SORT", "ORDTOUR · THE ■ SORT"},
      {"NUL and FFh are blanks",
       std::string("A\0\0B\xFF"
                   "C",
                   6),
       "A B C"},
      {"a row of drawing only", "\xC9\xCD\xCD\xCD\xBB", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ScreenText(Cells().Row(3, c.Row).Bytes.data()), c.Expected);
  }
}

TEST(ScreenTextTest, RowsWithTextAreLinesInOrder) {
  EXPECT_EQ(ScreenText(Cells().Bytes.data()), "");
  Cells cells;
  cells.Row(0, "FIRST")
      .Row(1, "\xC4\xC4\xC4")
      .Row(12, "  MIDDLE")
      .Row(24, std::string(79, ' ') + "Z");
  EXPECT_EQ(ScreenText(cells.Bytes.data()), "FIRST\nMIDDLE\nZ");
}

}  // namespace
