// Test support: a 4000-byte screen image (80x25 cells of character, attribute) shown as
// pictures: its characters as UTF-8 text, its attributes as grids of hex digits, 25 lines each.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tutorial {

using ScreenImage = std::array<std::uint8_t, 4000>;

// The characters as their code page 437 glyphs.
std::string ScreenText(const ScreenImage& image);
// The low four bits of each attribute (the foreground colour) as one hex digit a cell.
std::string ScreenForegrounds(const ScreenImage& image);
// The high four bits (background and blink) as a hex digit, or '.' where they are 0.
std::string ScreenBackgrounds(const ScreenImage& image);
// The text, a blank line, the foregrounds and, when any cell has one, the backgrounds.
std::string ScreenPicture(const ScreenImage& image);

}  // namespace tutorial
