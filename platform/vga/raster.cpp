// Cells to pixels as a VGA text display draws them: the glyph's eight columns in the
// attribute's colours, a ninth column that repeats the eighth for the line-drawing characters,
// blinking, the monochrome attributes and the cursor.
#include <cstring>

#include "platform/vga/vga.h"

namespace platform::vga {

namespace {

// Characters C0h-DFh (the line-drawing block) carry their eighth column into the ninth, so that
// horizontal lines and blocks join; all others leave the ninth column in the background.
constexpr std::uint8_t kFirstLineCharacter = 0xC0;
constexpr std::uint8_t kLastLineCharacter = 0xDF;
// The scan line a monochrome display underlines.
constexpr int kUnderlineLine = 14;
// Colour indices of the monochrome look: normal and bright text on black.
constexpr std::uint8_t kMonoBlack = 0;
constexpr std::uint8_t kMonoNormal = 7;
constexpr std::uint8_t kMonoBright = 15;

// How one cell is drawn.
struct CellColours {
  std::uint8_t Foreground;  // colour index of the glyph's pixels as shown now
  std::uint8_t Background;
  std::uint8_t Cursor;     // colour of the cursor over this cell
  bool Underline = false;  // the underline line in the foreground colour
};

CellColours ColourCell(std::uint8_t attribute, bool blinkVisible) {
  CellColours cell{static_cast<std::uint8_t>(attribute & 0x0F),
                   static_cast<std::uint8_t>((attribute >> 4) & 0x07), 0};
  cell.Cursor = cell.Foreground;
  if ((attribute & kBlinkBit) != 0 && !blinkVisible) cell.Foreground = cell.Background;
  return cell;
}

CellColours MonochromeCell(std::uint8_t attribute, bool blinkVisible) {
  const MonochromeLook mono = MonochromeLookOf(attribute);
  CellColours cell{kMonoBlack, kMonoBlack, kMonoNormal};
  if (mono.Reverse) {
    cell.Background = kMonoNormal;
    cell.Cursor = kMonoBlack;
  } else if (!mono.Hidden) {
    cell.Foreground = mono.Bright ? kMonoBright : kMonoNormal;
    cell.Cursor = cell.Foreground;
    cell.Underline = mono.Underline;
  }
  if ((attribute & kBlinkBit) != 0 && !blinkVisible) {
    cell.Foreground = cell.Background;
    cell.Underline = false;
  }
  return cell;
}

}  // namespace

bool CursorLines(std::uint8_t start, std::uint8_t end, int& first, int& last) {
  if ((start & kCursorHiddenBit) != 0) return false;
  first = start & 0x1F;
  last = end & 0x1F;
  if (last < 8) {
    first = last == first + 1 ? (last + 1) * 2 - 2 : (first + 1) * 2 - 1;
    last = (last + 1) * 2 - 1;
  }
  if (last > kCellHeight - 1) last = kCellHeight - 1;
  return first <= last;
}

void DrawScreen(const Screen& screen, std::uint8_t* pixels) {
  int cursorFirst = 0;
  int cursorLast = -1;
  const bool cursorShown =
      screen.CursorVisible && screen.CursorColumn < kScreenCols && screen.CursorRow < kScreenRows &&
      CursorLines(screen.CursorStart, screen.CursorEnd, cursorFirst, cursorLast);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenCols; ++column) {
      const std::uint8_t character = screen.Cells[CellOffset(column, row)];
      const std::uint8_t attribute = screen.Cells[CellOffset(column, row) + 1];
      const CellColours cell = screen.Monochrome ? MonochromeCell(attribute, screen.BlinkVisible)
                                                 : ColourCell(attribute, screen.BlinkVisible);
      const bool lineCharacter =
          character >= kFirstLineCharacter && character <= kLastLineCharacter;
      const bool hasCursor =
          cursorShown && column == screen.CursorColumn && row == screen.CursorRow;
      const Glyph& glyph = kFont[character];
      std::uint8_t* out = pixels + static_cast<std::size_t>(row) * kCellHeight * kWidth +
                          static_cast<std::size_t>(column) * kCellWidth;
      for (int line = 0; line < kCellHeight; ++line, out += kWidth) {
        if ((hasCursor && line >= cursorFirst && line <= cursorLast)) {
          std::memset(out, cell.Cursor, kCellWidth);
          continue;
        }
        if (cell.Underline && line == kUnderlineLine) {
          std::memset(out, cell.Foreground, kCellWidth);
          continue;
        }
        const std::uint8_t bits = glyph[static_cast<std::size_t>(line)];
        for (int x = 0; x < 8; ++x) {
          out[x] = (bits & (0x80 >> x)) != 0 ? cell.Foreground : cell.Background;
        }
        out[8] = lineCharacter ? out[7] : cell.Background;
      }
    }
  }
}

void ToRgba(const std::uint8_t* pixels, std::size_t count, std::uint8_t* rgba) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t rgb = kVgaPalette[pixels[i] & 0x0F];
    rgba[i * 4] = static_cast<std::uint8_t>(rgb >> 16);
    rgba[i * 4 + 1] = static_cast<std::uint8_t>(rgb >> 8);
    rgba[i * 4 + 2] = static_cast<std::uint8_t>(rgb);
    rgba[i * 4 + 3] = 0xFF;
  }
}

}  // namespace platform::vga
