// Display cells to terminal output: code page 437 glyphs, the VGA palette in each colour tier,
// monochrome attributes, and updates that send only what changed. Builds bytes, does no I/O.
#include <algorithm>

#include "platform/terminal/terminal.h"

namespace platform::terminal {

namespace {

// Nearest xterm 256-colour index of each VGA colour.
constexpr std::array<std::uint8_t, 16> kXterm256 = {16,  19, 34, 37, 124, 127, 130, 248,
                                                    240, 63, 83, 87, 203, 207, 227, 231};
// ANSI colour number of each PC colour (ANSI counts in RGB bit order, the PC in BGR).
constexpr std::array<std::uint8_t, 16> kPcToAnsi = {0, 4,  2,  6,  1, 5,  3,  7,
                                                    8, 12, 10, 14, 9, 13, 11, 15};

constexpr std::string_view kSyncBegin = "\x1b[?2026h";
constexpr std::string_view kSyncEnd = "\x1b[?2026l";

// How one cell looks on the terminal: its glyph and its pen.
struct Pen {
  std::int8_t foreground = -1;  // PC colour 0-15; -1 the terminal's default
  std::int8_t background = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool operator==(const Pen&) const = default;
};

struct CellLook {
  char32_t glyph = U' ';
  Pen pen;
  bool operator==(const CellLook&) const = default;
};

// The pen of an attribute on a monochrome display: 00h-type attributes hide the text, 70h-type
// reverse it, foreground 1 underlines, bit 3 brightens.
Pen MonochromePen(std::uint8_t attribute, bool& hidden) {
  Pen pen;
  std::uint8_t colours = attribute & 0x77;
  hidden = colours == 0x00;
  if (colours == 0x70) {
    pen.reverse = true;
  } else if (!hidden) {
    pen.underline = (attribute & 0x07) == 0x01;
    pen.bold = (attribute & 0x08) != 0;
  }
  return pen;
}

CellLook LookOf(std::uint8_t character, std::uint8_t attribute, bool blinkVisible,
                ColourTier tier) {
  CellLook look;
  bool hidden = false;
  if (tier == ColourTier::kMonochrome) {
    look.pen = MonochromePen(attribute, hidden);
  } else {
    look.pen.foreground = static_cast<std::int8_t>(attribute & 0x0F);
    look.pen.background = static_cast<std::int8_t>((attribute >> 4) & 0x07);
  }
  bool blinkedOff = (attribute & kBlinkBit) != 0 && !blinkVisible;
  look.glyph = hidden || blinkedOff ? U' ' : GlyphOf(character);
  return look;
}

// The pen of the area around the display.
Pen BorderPen(std::uint8_t border, ColourTier tier) {
  Pen pen;
  if (tier != ColourTier::kMonochrome) pen.background = static_cast<std::int8_t>(border & 0x0F);
  return pen;
}

// Glyphs that some terminals draw two cells wide (emoji forms, East-Asian ambiguous width):
// after one of these the cursor is placed again. Latin, Greek, box drawing and blocks are safe.
bool MayBeWide(char32_t glyph) {
  return glyph >= 0x2000 && !(glyph >= 0x2500 && glyph < 0x25A0);
}

void AppendNumber(std::string& out, unsigned value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

void AppendColour(std::string& out, int colour, bool background, const TerminalLook& look) {
  switch (look.tier) {
    case ColourTier::kTrueColour: {
      std::uint32_t rgb = kVgaPalette[static_cast<std::size_t>(colour)];
      out += background ? "48;2;" : "38;2;";
      AppendNumber(out, rgb >> 16);
      out += ';';
      AppendNumber(out, (rgb >> 8) & 0xFF);
      out += ';';
      AppendNumber(out, rgb & 0xFF);
      break;
    }
    case ColourTier::k256:
      out += background ? "48;5;" : "38;5;";
      AppendNumber(out, kXterm256[static_cast<std::size_t>(colour)]);
      break;
    case ColourTier::k16: {
      unsigned ansi = kPcToAnsi[static_cast<std::size_t>(colour)];
      if (!background) {
        AppendNumber(out, ansi < 8 ? 30 + ansi : 90 + ansi - 8);
      } else if (ansi < 8) {
        AppendNumber(out, 40 + ansi);
      } else {
        // Without bright backgrounds the nearest is the dark form of the colour.
        AppendNumber(out, look.brightBackgrounds ? 100 + ansi - 8 : 40 + ansi - 8);
      }
      break;
    }
    case ColourTier::kMonochrome:
      break;
  }
}

// The state of the terminal while an update is built: where its cursor is and which pen it
// draws with.
struct Writer {
  const TerminalLook& look;
  std::string& out;
  bool penKnown = false;  // false until the first SGR of this update
  Pen pen;
  bool placeKnown = false;  // false while the terminal's cursor place is not certain
  int column = 0;           // terminal cursor place, 0-based, when placeKnown
  int row = 0;

  void MoveTo(int toColumn, int toRow) {
    if (placeKnown && toColumn == column && toRow == row) return;
    out += "\x1b[";
    AppendNumber(out, static_cast<unsigned>(toRow + 1));
    out += ';';
    AppendNumber(out, static_cast<unsigned>(toColumn + 1));
    out += 'H';
    placeKnown = true;
    column = toColumn;
    row = toRow;
  }

  void UsePen(const Pen& wanted) {
    if (penKnown && wanted == pen) return;
    out += "\x1b[";
    std::size_t start = out.size();
    auto separate = [&] {
      if (out.size() > start) out += ';';
    };
    bool monochromeChange = !penKnown || wanted.bold != pen.bold ||
                            wanted.underline != pen.underline || wanted.reverse != pen.reverse;
    if (monochromeChange) {
      // Attributes are switched off only by a reset, which also resets both colours.
      out += '0';
      if (wanted.bold) out += ";1";
      if (wanted.underline) out += ";4";
      if (wanted.reverse) out += ";7";
    }
    // After a reset the colours are the defaults already.
    const std::int8_t foreground = monochromeChange ? -1 : pen.foreground;
    const std::int8_t background = monochromeChange ? -1 : pen.background;
    if (wanted.foreground != foreground) {
      separate();
      if (wanted.foreground < 0)
        out += "39";
      else
        AppendColour(out, wanted.foreground, false, look);
    }
    if (wanted.background != background) {
      separate();
      if (wanted.background < 0)
        out += "49";
      else
        AppendColour(out, wanted.background, true, look);
    }
    out += 'm';
    pen = wanted;
    penKnown = true;
  }

  void Put(const CellLook& cell) {
    UsePen(cell.pen);
    AppendUtf8(out, cell.glyph);
    column++;
    if (MayBeWide(cell.glyph)) placeKnown = false;
  }

  void Blanks(int count, const Pen& blankPen) {
    UsePen(blankPen);
    out.append(static_cast<std::size_t>(count), ' ');
    column += count;
  }
};

}  // namespace

namespace {

// Where the 80x25 display stands on the terminal: centred.
struct Placement {
  int left;
  int top;
};

Placement PlacementOf(const TerminalLook& look) {
  return {(look.columns - kScreenCols) / 2, (look.rows - kScreenRows) / 2};
}

CellLook CellLookOf(const Frame& frame, int index, ColourTier tier) {
  const std::size_t at = static_cast<std::size_t>(index) * 2;
  return LookOf(frame.cells[at], frame.cells[at + 1], frame.blinkVisible, tier);
}

// Every row of the terminal: the border colour around the display, the display's cells.
void DrawWholeScreen(Writer& writer, const Frame& next, Placement at) {
  const TerminalLook& look = writer.look;
  const Pen borderPen = BorderPen(next.border, look.tier);
  for (int row = 0; row < look.rows; row++) {
    writer.MoveTo(0, row);
    int displayRow = row - at.top;
    if (displayRow < 0 || displayRow >= kScreenRows) {
      writer.Blanks(look.columns, borderPen);
      continue;
    }
    if (at.left > 0) writer.Blanks(at.left, borderPen);
    for (int col = 0; col < kScreenCols; col++) {
      if (!writer.placeKnown) writer.MoveTo(at.left + col, row);
      writer.Put(CellLookOf(next, displayRow * kScreenCols + col, look.tier));
    }
    int right = look.columns - at.left - kScreenCols;
    if (right > 0) {
      writer.MoveTo(at.left + kScreenCols, row);
      writer.Blanks(right, borderPen);
    }
  }
}

// The cells whose look differs from the previous frame's (bytes first: most cells are equal).
void DrawChangedCells(Writer& writer, const Frame& next, const Frame& previous, Placement at) {
  const ColourTier tier = writer.look.tier;
  for (int row = 0; row < kScreenRows; row++) {
    for (int col = 0; col < kScreenCols; col++) {
      int index = row * kScreenCols + col;
      const std::size_t cell = static_cast<std::size_t>(index) * 2;
      const bool sameBytes = next.cells[cell] == previous.cells[cell] &&
                             next.cells[cell + 1] == previous.cells[cell + 1];
      const bool blinkChanged =
          (next.cells[cell + 1] & kBlinkBit) && next.blinkVisible != previous.blinkVisible;
      if (sameBytes && !blinkChanged) continue;
      CellLook wanted = CellLookOf(next, index, tier);
      if (wanted == CellLookOf(previous, index, tier)) continue;
      writer.MoveTo(at.left + col, at.top + row);
      writer.Put(wanted);
    }
  }
}

bool CursorShown(const Frame& frame) {
  return frame.cursorVisible && frame.cursorColumn < kScreenCols && frame.cursorRow < kScreenRows;
}

// The cursor's shape, place and visibility where they changed (previous nullptr: all of them).
// False when nothing about the cursor needs sending.
bool UpdateCursor(Writer& writer, const Frame& next, const Frame* previous, Placement at,
                  bool cellsSent) {
  const bool show = CursorShown(next);
  const bool visibilityChanged = previous == nullptr || show != CursorShown(*previous);
  const bool shapeChanged = previous == nullptr || previous->cursorBlock != next.cursorBlock;
  const bool placeChanged = previous == nullptr || next.cursorColumn != previous->cursorColumn ||
                            next.cursorRow != previous->cursorRow;
  if (!cellsSent && !visibilityChanged && !(show && (shapeChanged || placeChanged))) return false;
  if (show) {
    if (shapeChanged) writer.out += next.cursorBlock ? "\x1b[1 q" : "\x1b[3 q";
    // Past the last column the terminal's cursor stays in that column.
    writer.placeKnown = writer.placeKnown && writer.column < writer.look.columns;
    writer.MoveTo(at.left + next.cursorColumn, at.top + next.cursorRow);
  }
  if (visibilityChanged) writer.out += show ? "\x1b[?25h" : "\x1b[?25l";
  return true;
}

}  // namespace

std::string BuildUpdate(const Frame& next, const Frame* previous, const TerminalLook& look) {
  if (previous != nullptr && previous->border != next.border) previous = nullptr;
  std::string out(kSyncBegin);
  Writer writer{look, out, false, Pen{}, false, 0, 0};
  const Placement at = PlacementOf(look);
  if (previous == nullptr) {
    DrawWholeScreen(writer, next, at);
  } else {
    DrawChangedCells(writer, next, *previous, at);
  }
  const bool cellsSent = out.size() > kSyncBegin.size();
  if (!UpdateCursor(writer, next, previous, at, cellsSent)) return std::string();
  out += kSyncEnd;
  return out;
}

std::string BuildSizeNotice(const TerminalLook& look) {
  std::string size = std::to_string(look.columns) + " x " + std::to_string(look.rows);
  const std::string lines[] = {
      "This program needs a terminal of 80 x 25.",
      "This one is " + size + ".",
      "Make the window larger, or press Esc to leave.",
  };
  std::string out(kSyncBegin);
  out += "\x1b[0m\x1b[?25l\x1b[2J";
  const int count = 3;
  int top = std::max(0, (look.rows - count) / 2);
  for (int i = 0; i < count && top + i < look.rows; i++) {
    std::string text = lines[i].substr(0, static_cast<std::size_t>(std::max(0, look.columns)));
    int left = (look.columns - static_cast<int>(text.size())) / 2;
    out += "\x1b[";
    AppendNumber(out, static_cast<unsigned>(top + i + 1));
    out += ';';
    AppendNumber(out, static_cast<unsigned>(left + 1));
    out += 'H';
    out += text;
  }
  out += kSyncEnd;
  return out;
}

}  // namespace platform::terminal
