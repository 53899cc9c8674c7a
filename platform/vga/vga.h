// The look of a VGA text display: 80x25 cells of 9x16 pixels (720x400), the 16 VGA colours, an
// 8x16 code page 437 font, blinking characters and the hardware cursor. Cells in, pixels out:
// plain C++ with no I/O, shared by the web page and the picture tools.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pc/pc.h"

namespace platform::vga {

/* === Geometry, colours and timing === */

constexpr int kCellWidth = 9;  // eight font columns and a ninth the display adds
constexpr int kCellHeight = 16;
constexpr int kWidth = kScreenCols * kCellWidth;    // 720
constexpr int kHeight = kScreenRows * kCellHeight;  // 400
constexpr std::size_t kPixels = static_cast<std::size_t>(kWidth) * kHeight;

// Blinking characters change every kBlinkHalfPeriodMs (pc.h), as on every back end; the
// hardware cursor blinks twice as fast. The colours are kVgaPalette's (pc.h).
constexpr int kCursorHalfPeriodMs = kBlinkHalfPeriodMs / 2;

/* === The font === */

// One glyph: 16 rows from the top, bit 7 the leftmost of the eight pixels.
using Glyph = std::array<std::uint8_t, kCellHeight>;

// The 256 glyphs of code page 437, converted from a console font when the program is built.
extern const std::array<Glyph, 256> kFont;

/* === Drawing === */

// What one picture of the display shows.
struct Screen {
  std::array<std::uint8_t, kScreenBytes> Cells{};  // character, attribute, row-major
  bool Monochrome = false;                         // attributes as a monochrome display shows them
  bool BlinkVisible = true;       // the half period in which blinking characters show
  bool CursorVisible = true;      // the half period in which the cursor shows
  std::uint8_t CursorColumn = 0;  // 0-based; off the 80x25 display shows no cursor
  std::uint8_t CursorRow = 0;
  std::uint8_t CursorStart = kCursorHiddenBit;  // cursor shape as the BIOS takes it
  std::uint8_t CursorEnd = 0;
};

// The scan lines of the cell the cursor covers, first to last (0-15); false when the shape
// shows no cursor. Shapes within 0-7 count in the 8-line cell of the older displays and are
// stretched to the 16 lines, as the VGA BIOS does: 6-7 is lines 14-15, 0-7 lines 1-15.
bool CursorLines(std::uint8_t start, std::uint8_t end, int& first, int& last);

// Draws the display as colour indices 0-15, one byte a pixel, kWidth x kHeight row-major.
// pixels must hold kPixels bytes.
void DrawScreen(const Screen& screen, std::uint8_t* pixels);

// Colour indices to RGBA bytes (opaque), four bytes a pixel.
void ToRgba(const std::uint8_t* pixels, std::size_t count, std::uint8_t* rgba);

}  // namespace platform::vga
