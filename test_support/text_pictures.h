// Pictures of display cells as text, for test failures and for review: the characters as their
// code page 437 glyphs in UTF-8, the attributes as hex digits. One rule for every picture:
// character 0, an empty cell, shows as '.', so that it is told from a blank.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace test_support {

// A 4000-byte screen image: 80x25 cells of character, attribute, row-major.
using ScreenImage = std::array<std::uint8_t, 4000>;
// Attributes above 15 that a picture shows by a letter of the test's choosing.
using AttrLegend = std::map<std::uint8_t, char>;

// The characters of a rectangle (columns 1-80, rows 1-25) of 80x25 cells, rows joined by '\n'.
std::string CellsText(const std::uint8_t* cells, int left, int top, int right, int bottom);
// The attributes of the same rectangle: 0-F for attributes 0-15, the legend's letter for the
// others, '?' for an attribute above 15 that the legend does not name.
std::string CellsAttrs(const std::uint8_t* cells, int left, int top, int right, int bottom,
                       const AttrLegend& legend = {});

// The characters of a whole image, 25 lines each ended by '\n'.
std::string ScreenText(const ScreenImage& image);
// The low four bits of each attribute (the foreground colour) as one hex digit a cell.
std::string ScreenForegrounds(const ScreenImage& image);
// The high four bits (background and blink) as a hex digit, or '.' where they are 0.
std::string ScreenBackgrounds(const ScreenImage& image);
// The text, a blank line, the foregrounds and, when any cell has one, the backgrounds.
std::string ScreenPicture(const ScreenImage& image);

}  // namespace test_support
