// The display's text as a screen reader reads it: what a user who cannot see the display is
// given at every key wait, on the web page and in the terminal's plain text.
#include "platform/pc/pc.h"

namespace platform {

namespace {

// Frames (box drawing, U+2500-257F), shades and blocks (U+2580-259F) draw the screen rather
// than say anything, and so does the dot the screens' backdrops are shaded with (F9h, U+2219).
bool IsDrawing(char32_t glyph) {
  return (glyph >= 0x2500 && glyph <= 0x259F) || glyph == 0x2219;
}

}  // namespace

std::string ScreenText(const unsigned char* cells) {
  std::string text;
  for (int row = 0; row < kScreenRows; ++row) {
    std::string line;
    bool gap = false;  // a blank or a drawing character since the last character kept
    for (int column = 0; column < kScreenCols; ++column) {
      const char32_t glyph = GlyphOf(cells[CellOffset(column, row)]);
      if (glyph == U' ' || IsDrawing(glyph)) {
        gap = true;
        continue;
      }
      if (gap && !line.empty()) line += ' ';
      gap = false;
      AppendUtf8(line, glyph);
    }
    if (line.empty()) continue;
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace platform
