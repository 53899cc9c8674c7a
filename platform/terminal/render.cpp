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
  std::int8_t Foreground = -1;  // PC colour 0-15; -1 the terminal's default
  std::int8_t Background = -1;
  bool Bold = false;
  bool Underline = false;
  bool Reverse = false;
  bool operator==(const Pen&) const = default;
};

struct CellLook {
  char32_t Glyph = U' ';
  terminal::Pen Pen;
  bool operator==(const CellLook&) const = default;
};

// The pen of an attribute on a monochrome display, and whether it hides the text.
Pen MonochromePen(std::uint8_t attribute, bool& hidden) {
  const MonochromeLook mono = MonochromeLookOf(attribute);
  hidden = mono.Hidden;
  Pen pen;
  pen.Reverse = mono.Reverse;
  pen.Underline = mono.Underline;
  pen.Bold = mono.Bright;
  return pen;
}

CellLook LookOf(std::uint8_t character, std::uint8_t attribute, bool blinkVisible,
                ColourTier tier) {
  CellLook look;
  bool hidden = false;
  if (tier == ColourTier::kMonochrome) {
    look.Pen = MonochromePen(attribute, hidden);
  } else {
    look.Pen.Foreground = static_cast<std::int8_t>(attribute & 0x0F);
    look.Pen.Background = static_cast<std::int8_t>((attribute >> 4) & 0x07);
  }
  bool blinkedOff = (attribute & kBlinkBit) != 0 && !blinkVisible;
  look.Glyph = hidden || blinkedOff ? U' ' : GlyphOf(character);
  return look;
}

// The pen of the area around the display.
Pen BorderPen(std::uint8_t border, ColourTier tier) {
  Pen pen;
  if (tier != ColourTier::kMonochrome) pen.Background = static_cast<std::int8_t>(border & 0x0F);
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
  switch (look.Tier) {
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
        AppendNumber(out, look.BrightBackgrounds ? 100 + ansi - 8 : 40 + ansi - 8);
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
  const TerminalLook& Look;
  std::string& Out;
  bool PenKnown = false;  // false until the first SGR of this update
  terminal::Pen Pen;
  bool PlaceKnown = false;  // false while the terminal's cursor place is not certain
  int Column = 0;           // terminal cursor place, 0-based, when PlaceKnown
  int Row = 0;

  void MoveTo(int toColumn, int toRow) {
    if (PlaceKnown && toColumn == Column && toRow == Row) return;
    Out += "\x1b[";
    AppendNumber(Out, static_cast<unsigned>(toRow + 1));
    Out += ';';
    AppendNumber(Out, static_cast<unsigned>(toColumn + 1));
    Out += 'H';
    PlaceKnown = true;
    Column = toColumn;
    Row = toRow;
  }

  void UsePen(const terminal::Pen& wanted) {
    if (PenKnown && wanted == Pen) return;
    Out += "\x1b[";
    std::size_t start = Out.size();
    auto separate = [&] {
      if (Out.size() > start) Out += ';';
    };
    bool monochromeChange = !PenKnown || wanted.Bold != Pen.Bold ||
                            wanted.Underline != Pen.Underline || wanted.Reverse != Pen.Reverse;
    if (monochromeChange) {
      // Attributes are switched off only by a reset, which also resets both colours.
      Out += '0';
      if (wanted.Bold) Out += ";1";
      if (wanted.Underline) Out += ";4";
      if (wanted.Reverse) Out += ";7";
    }
    // After a reset the colours are the defaults already.
    const std::int8_t foreground = monochromeChange ? -1 : Pen.Foreground;
    const std::int8_t background = monochromeChange ? -1 : Pen.Background;
    if (wanted.Foreground != foreground) {
      separate();
      if (wanted.Foreground < 0)
        Out += "39";
      else
        AppendColour(Out, wanted.Foreground, false, Look);
    }
    if (wanted.Background != background) {
      separate();
      if (wanted.Background < 0)
        Out += "49";
      else
        AppendColour(Out, wanted.Background, true, Look);
    }
    Out += 'm';
    Pen = wanted;
    PenKnown = true;
  }

  void Put(const CellLook& cell) {
    UsePen(cell.Pen);
    AppendUtf8(Out, cell.Glyph);
    Column++;
    if (MayBeWide(cell.Glyph)) PlaceKnown = false;
  }

  void Blanks(int count, const terminal::Pen& blankPen) {
    UsePen(blankPen);
    Out.append(static_cast<std::size_t>(count), ' ');
    Column += count;
  }
};

}  // namespace

namespace {

// Where the 80x25 display stands on the terminal (centred, as in every grid of cells).
DisplayPlacement PlacementOf(const TerminalLook& look) {
  return PlacementIn(look.Columns, look.Rows);
}

CellLook CellLookOf(const Frame& frame, int column, int row, ColourTier tier) {
  const std::size_t at = CellOffset(column, row);
  return LookOf(frame.Cells[at], frame.Cells[at + 1], frame.BlinkVisible, tier);
}

// Every row of the terminal: the border colour around the display, the display's cells.
void DrawWholeScreen(Writer& writer, const Frame& next, DisplayPlacement at) {
  const TerminalLook& look = writer.Look;
  const Pen borderPen = BorderPen(next.Border, look.Tier);
  for (int row = 0; row < look.Rows; row++) {
    writer.MoveTo(0, row);
    int displayRow = row - at.Top;
    if (displayRow < 0 || displayRow >= kScreenRows) {
      writer.Blanks(look.Columns, borderPen);
      continue;
    }
    if (at.Left > 0) writer.Blanks(at.Left, borderPen);
    for (int col = 0; col < kScreenCols; col++) {
      if (!writer.PlaceKnown) writer.MoveTo(at.Left + col, row);
      writer.Put(CellLookOf(next, col, displayRow, look.Tier));
    }
    int right = look.Columns - at.Left - kScreenCols;
    if (right > 0) {
      writer.MoveTo(at.Left + kScreenCols, row);
      writer.Blanks(right, borderPen);
    }
  }
}

// The cells whose look differs from the previous frame's (bytes first: most cells are equal).
void DrawChangedCells(Writer& writer, const Frame& next, const Frame& previous,
                      DisplayPlacement at) {
  const ColourTier tier = writer.Look.Tier;
  for (int row = 0; row < kScreenRows; row++) {
    for (int col = 0; col < kScreenCols; col++) {
      const std::size_t cell = CellOffset(col, row);
      const bool sameBytes = next.Cells[cell] == previous.Cells[cell] &&
                             next.Cells[cell + 1] == previous.Cells[cell + 1];
      const bool blinkChanged =
          (next.Cells[cell + 1] & kBlinkBit) && next.BlinkVisible != previous.BlinkVisible;
      if (sameBytes && !blinkChanged) continue;
      CellLook wanted = CellLookOf(next, col, row, tier);
      if (wanted == CellLookOf(previous, col, row, tier)) continue;
      writer.MoveTo(at.Left + col, at.Top + row);
      writer.Put(wanted);
    }
  }
}

bool CursorShown(const Frame& frame) {
  return frame.CursorVisible && frame.CursorColumn < kScreenCols && frame.CursorRow < kScreenRows;
}

// The cursor's shape, place and visibility where they changed (previous nullptr: all of them).
// False when nothing about the cursor needs sending.
bool UpdateCursor(Writer& writer, const Frame& next, const Frame* previous, DisplayPlacement at,
                  bool cellsSent) {
  const bool show = CursorShown(next);
  const bool visibilityChanged = previous == nullptr || show != CursorShown(*previous);
  const bool shapeChanged = previous == nullptr || previous->CursorBlock != next.CursorBlock;
  const bool placeChanged = previous == nullptr || next.CursorColumn != previous->CursorColumn ||
                            next.CursorRow != previous->CursorRow;
  if (!cellsSent && !visibilityChanged && !(show && (shapeChanged || placeChanged))) return false;
  if (show) {
    if (shapeChanged) writer.Out += next.CursorBlock ? "\x1b[1 q" : "\x1b[3 q";
    // Past the last column the terminal's cursor stays in that column.
    writer.PlaceKnown = writer.PlaceKnown && writer.Column < writer.Look.Columns;
    writer.MoveTo(at.Left + next.CursorColumn, at.Top + next.CursorRow);
  }
  if (visibilityChanged) writer.Out += show ? "\x1b[?25h" : "\x1b[?25l";
  return true;
}

}  // namespace

std::string BuildUpdate(const Frame& next, const Frame* previous, const TerminalLook& look) {
  if (previous != nullptr && previous->Border != next.Border) previous = nullptr;
  std::string out(kSyncBegin);
  Writer writer{look, out, false, Pen{}, false, 0, 0};
  const DisplayPlacement at = PlacementOf(look);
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
  const auto lines = SizeNoticeLines(kDeviceName, look.Columns, look.Rows);
  std::string out(kSyncBegin);
  out += "\x1b[0m\x1b[?25l\x1b[2J";
  const int count = kSizeNoticeLines;
  int top = std::max(0, (look.Rows - count) / 2);
  for (int i = 0; i < count && top + i < look.Rows; i++) {
    std::string text = lines[i].substr(0, static_cast<std::size_t>(std::max(0, look.Columns)));
    int left = (look.Columns - static_cast<int>(text.size())) / 2;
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
