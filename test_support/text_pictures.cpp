// Pictures of display cells as text: the characters as UTF-8 glyphs (character 0 as '.'), the
// attributes as a parallel grid of hex digits.
#include "test_support/text_pictures.h"

#include "platform/pc/pc.h"

namespace test_support {

namespace {

// One grid of the rectangle's rows, joined by '\n', each cell given by the function of its two
// bytes.
template <typename CellText>
std::string Grid(const std::uint8_t* cells, int left, int top, int right, int bottom,
                 CellText cellText) {
  std::string out;
  // The newline goes before each row but the first, so the result has no trailing one and the
  // whole-screen functions add their own. A bottom above top gives an empty string.
  for (int row = top; row <= bottom; ++row) {
    if (row > top) out += '\n';
    for (int column = left; column <= right; ++column) {
      // Callers count from 1, CellOffset from 0, and its result is a byte index: column 3, row 2
      // gives (80 + 2) * 2 = 164, with the attribute at 165. The rectangle must lie within 80x25.
      std::size_t cell = platform::CellOffset(column - 1, row - 1);
      cellText(out, cells[cell], cells[cell + 1]);
    }
  }
  return out;
}

void AppendGlyph(std::string& out, std::uint8_t character) {
  if (character == 0) {
    out += '.';
  } else {
    // A glyph outside ASCII takes several bytes in UTF-8, so a byte position in a picture's row
    // need not be its column.
    platform::AppendUtf8(out, platform::GlyphOf(character));
  }
}

}  // namespace

std::string CellsText(const std::uint8_t* cells, int left, int top, int right, int bottom) {
  return Grid(
      cells, left, top, right, bottom,
      [](std::string& out, std::uint8_t character, std::uint8_t) { AppendGlyph(out, character); });
}

std::string CellsAttrs(const std::uint8_t* cells, int left, int top, int right, int bottom,
                       const AttrLegend& legend) {
  return Grid(cells, left, top, right, bottom,
              [&legend](std::string& out, std::uint8_t, std::uint8_t attribute) {
                // The legend is asked first, so an entry for an attribute below 16 replaces its
                // hex digit.
                auto named = legend.find(attribute);
                if (named != legend.end()) {
                  out += named->second;
                } else {
                  out += attribute < 16 ? platform::kHexDigits[attribute] : '?';
                }
              });
}

std::string ScreenText(const ScreenImage& image) {
  return CellsText(image.data(), 1, 1, platform::kScreenCols, platform::kScreenRows) + '\n';
}

std::string ScreenForegrounds(const ScreenImage& image) {
  return Grid(image.data(), 1, 1, platform::kScreenCols, platform::kScreenRows,
              [](std::string& out, std::uint8_t, std::uint8_t attribute) {
                out += platform::kHexDigits[attribute & 15];
              }) +
         '\n';
}

std::string ScreenBackgrounds(const ScreenImage& image) {
  return Grid(image.data(), 1, 1, platform::kScreenCols, platform::kScreenRows,
              [](std::string& out, std::uint8_t, std::uint8_t attribute) {
                // 0x1E gives '1' and 0x07 gives '.'; a '0' never appears, so ScreenPicture can
                // tell an all-zero grid by its dots.
                out += attribute < 16 ? '.' : platform::kHexDigits[attribute >> 4];
              }) +
         '\n';
}

std::string ScreenPicture(const ScreenImage& image) {
  std::string picture = ScreenText(image) + "\n" + ScreenForegrounds(image);
  std::string backgrounds = ScreenBackgrounds(image);
  // Any other character is a digit, so some cell has a non-zero high half. Each grid ends its own
  // last line; the extra newline makes the blank line between grids.
  if (backgrounds.find_first_not_of(".\n") != std::string::npos) picture += "\n" + backgrounds;
  return picture;
}

}  // namespace test_support
