// The VGA look on pixels: glyphs in their colours, the ninth column, blinking, the monochrome
// attributes, the cursor shapes, and the font the build converted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vga/drawn_glyphs.h"
#include "platform/vga/vga.h"

namespace {

namespace vga = platform::vga;
using platform::kScreenBytes;
using platform::kScreenCols;

// A screen of blanks on black with one cell set.
vga::Screen OneCell(int column, int row, std::uint8_t character, std::uint8_t attribute) {
  vga::Screen screen;
  for (std::size_t i = 0; i < kScreenBytes; i += 2) {
    screen.Cells[i] = ' ';
    screen.Cells[i + 1] = 0x07;
  }
  platform::PutCell(screen.Cells.data(), column, row, character, attribute);
  return screen;
}

std::vector<std::uint8_t> Draw(const vga::Screen& screen) {
  std::vector<std::uint8_t> pixels(vga::kPixels, 0xEE);
  vga::DrawScreen(screen, pixels.data());
  return pixels;
}

// One scan line of a cell as text: each pixel's colour index as a hex digit.
std::string CellLine(const std::vector<std::uint8_t>& pixels, int column, int row, int line) {
  std::string text;
  const std::size_t y = static_cast<std::size_t>(row) * vga::kCellHeight + line;
  for (int x = 0; x < vga::kCellWidth; ++x) {
    text += "0123456789ABCDEF"[pixels[y * vga::kWidth + column * vga::kCellWidth + x] & 0x0F];
  }
  return text;
}

// The scan line a glyph row gives in two colours, the ninth column as given.
std::string GlyphLine(std::uint8_t bits, char on, char off, char ninth) {
  std::string text;
  for (int x = 0; x < 8; ++x) text += (bits & (0x80 >> x)) != 0 ? on : off;
  return text + ninth;
}

TEST(VgaRasterTest, GlyphInItsColoursWithTheBackgroundAround) {
  const auto pixels = Draw(OneCell(5, 3, 'A', 0x1E));  // yellow on blue
  const vga::Glyph& glyph = vga::kFont['A'];
  for (int line = 0; line < vga::kCellHeight; ++line) {
    SCOPED_TRACE("line " + std::to_string(line));
    EXPECT_EQ(CellLine(pixels, 5, 3, line), GlyphLine(glyph[line], 'E', '1', '1'));
  }
  EXPECT_EQ(CellLine(pixels, 4, 3, 7), "000000000") << "the cell beside keeps its own colours";
  EXPECT_EQ(CellLine(pixels, 5, 4, 0), "000000000");
}

TEST(VgaRasterTest, NinthColumnRepeatsTheEighthOnlyForLineCharacters) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE("character " + std::to_string(c));
    const auto character = static_cast<std::uint8_t>(c);
    const auto pixels = Draw(OneCell(79, 24, character, 0x2F));  // white on green
    const bool line = c >= 0xC0 && c <= 0xDF;
    for (int row = 0; row < vga::kCellHeight; ++row) {
      const std::uint8_t bits = vga::kFont[character][row];
      const char ninth = line && (bits & 1) != 0 ? 'F' : '2';
      ASSERT_EQ(CellLine(pixels, 79, 24, row), GlyphLine(bits, 'F', '2', ninth)) << "line " << row;
    }
  }
}

TEST(VgaRasterTest, ColourAttributes) {
  struct Case {
    const char* Name;
    std::uint8_t Attribute;
    bool BlinkVisible;
    char Foreground;  // the lit pixels of the full block
    char Background;  // the ninth column of a non-line character (the blank's pixels)
  };
  const Case cases[] = {
      {"bright white on red", 0x4F, true, 'F', '4'},
      {"background takes three bits, bit 7 blinks", 0xF1, true, '1', '7'},
      {"blinking, shown half", 0x9E, true, 'E', '1'},
      {"blinking, hidden half", 0x9E, false, '1', '1'},
      {"not blinking, either half", 0x1E, false, 'E', '1'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    vga::Screen screen = OneCell(0, 0, 0xDB, c.Attribute);  // the full block
    screen.Cells[2] = 'x';
    screen.Cells[3] = c.Attribute;
    screen.BlinkVisible = c.BlinkVisible;
    const auto pixels = Draw(screen);
    EXPECT_EQ(CellLine(pixels, 0, 0, 0), std::string(9, c.Foreground));
    EXPECT_EQ(CellLine(pixels, 1, 0, 0), std::string(9, c.Background)) << "x has a blank top";
  }
}

TEST(VgaRasterTest, MonochromeAttributes) {
  struct Case {
    const char* Name;
    std::uint8_t Attribute;
    bool BlinkVisible;
    char Foreground;  // the lit pixels of the full block, normal scan line
    char Background;  // the unlit pixels of the blank above 'x'
    bool Underline;   // scan line 14 lit across the cell
  };
  const Case cases[] = {
      {"normal", 0x07, true, '7', '0', false},
      {"colours become normal", 0x12, true, '7', '0', false},
      {"bright", 0x0F, true, 'F', '0', false},
      {"underline", 0x01, true, '7', '0', true},
      {"bright underline", 0x09, true, 'F', '0', true},
      {"reverse", 0x70, true, '0', '7', false},
      {"bright reverse stays reverse", 0x78, true, '0', '7', false},
      {"hidden", 0x00, true, '0', '0', false},
      {"hidden, bright bit", 0x88, true, '0', '0', false},
      {"blinking, hidden half", 0x81, false, '0', '0', false},
      {"blinking, shown half", 0x81, true, '7', '0', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    vga::Screen screen = OneCell(0, 0, 0xDB, c.Attribute);
    screen.Cells[2] = 'x';
    screen.Cells[3] = c.Attribute;
    screen.Monochrome = true;
    screen.BlinkVisible = c.BlinkVisible;
    const auto pixels = Draw(screen);
    EXPECT_EQ(CellLine(pixels, 0, 0, 0), std::string(9, c.Foreground));
    EXPECT_EQ(CellLine(pixels, 1, 0, 0), std::string(9, c.Background));
    EXPECT_EQ(CellLine(pixels, 1, 0, 14),
              std::string(9, c.Underline ? c.Foreground : c.Background));
  }
}

TEST(VgaRasterTest, CursorShapesBecomeScanLines) {
  struct Case {
    std::uint8_t Start, End;
    bool Shown;
    int First, Last;
  };
  const Case cases[] = {
      {6, 7, true, 14, 15},    // the colour underline, stretched from eight lines
      {0, 7, true, 1, 15},     // the block
      {3, 5, true, 7, 11},     // a short bar in the middle
      {13, 14, true, 13, 14},  // already in sixteen lines
      {12, 15, true, 12, 15}, {0x26, 7, false, 0, 0},  // bit 5 hides it
      {0x20, 0, false, 0, 0}, {14, 12, false, 0, 0},   // start below end: no cursor
      {7, 6, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Start) + "-" + std::to_string(c.End));
    int first = -1;
    int last = -1;
    ASSERT_EQ(vga::CursorLines(c.Start, c.End, first, last), c.Shown);
    if (!c.Shown) continue;
    EXPECT_EQ(first, c.First);
    EXPECT_EQ(last, c.Last);
  }
}

TEST(VgaRasterTest, CursorInTheForegroundColourOverItsLines) {
  vga::Screen screen = OneCell(10, 2, 'x', 0x1C);  // light red on blue
  screen.CursorColumn = 10;
  screen.CursorRow = 2;
  screen.CursorStart = 6;
  screen.CursorEnd = 7;
  auto pixels = Draw(screen);
  EXPECT_EQ(CellLine(pixels, 10, 2, 13), GlyphLine(vga::kFont['x'][13], 'C', '1', '1'));
  EXPECT_EQ(CellLine(pixels, 10, 2, 14), "CCCCCCCCC");
  EXPECT_EQ(CellLine(pixels, 10, 2, 15), "CCCCCCCCC");

  screen.CursorVisible = false;  // the half period without it
  pixels = Draw(screen);
  EXPECT_EQ(CellLine(pixels, 10, 2, 15), GlyphLine(vga::kFont['x'][15], 'C', '1', '1'));

  screen.CursorVisible = true;
  screen.CursorColumn = 80;  // off the display
  pixels = Draw(screen);
  for (int column = 0; column < kScreenCols; ++column) {
    ASSERT_NE(CellLine(pixels, column, 2, 15), "CCCCCCCCC") << column;
  }
}

TEST(VgaRasterTest, RgbaFromThePalette) {
  const std::uint8_t pixels[] = {0, 6, 14};
  std::uint8_t rgba[12] = {};
  vga::ToRgba(pixels, 3, rgba);
  const std::uint8_t expected[12] = {0, 0, 0, 255, 0xAA, 0x55, 0, 255, 0xFF, 0xFF, 0x55, 255};
  EXPECT_EQ(std::vector<std::uint8_t>(rgba, rgba + 12),
            std::vector<std::uint8_t>(expected, expected + 12));
}

TEST(VgaFontTest, DrawnGlyphsFillTheGapsOfTheConsoleFont) {
  for (const vga::DrawnGlyph& drawn : vga::kDrawnGlyphs) {
    SCOPED_TRACE("character " + std::to_string(drawn.Character));
    for (std::size_t row = 0; row < 16; ++row) {
      ASSERT_EQ(GlyphLine(vga::kFont[drawn.Character][row], '#', '.', ' ').substr(0, 8),
                drawn.Rows[row])
          << "row " << row;
    }
  }
}

TEST(VgaFontTest, ConvertedGlyphs) {
  const vga::Glyph blank{};
  EXPECT_EQ(vga::kFont[' '], blank);
  EXPECT_EQ(vga::kFont[0], blank);
  EXPECT_EQ(vga::kFont[255], blank);
  vga::Glyph full;
  full.fill(0xFF);
  EXPECT_EQ(vga::kFont[0xDB], full);
  // Every other character shows something, and no two letters look alike.
  for (int c = 1; c < 255; ++c) {
    if (c == ' ') continue;
    EXPECT_NE(vga::kFont[static_cast<std::size_t>(c)], blank) << "character " << c;
  }
  for (int a = 'A'; a <= 'z'; ++a) {
    for (int b = a + 1; b <= 'z'; ++b) {
      EXPECT_NE(vga::kFont[static_cast<std::size_t>(a)], vga::kFont[static_cast<std::size_t>(b)])
          << static_cast<char>(a) << " and " << static_cast<char>(b);
    }
  }
}

}  // namespace
