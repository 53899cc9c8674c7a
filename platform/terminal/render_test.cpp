// Tests of the cell-to-terminal output: glyphs, colours in each tier, monochrome attributes,
// blinking, and updates that carry only what changed.
#include <gtest/gtest.h>

#include "platform/terminal/terminal.h"

using namespace platform;
using namespace platform::terminal;

namespace {

// The expected strings spell out whole updates, so these two must match the renderer's own bracket
// byte for byte. An update with nothing to send is the empty string, without either of them.
constexpr std::string_view kBegin = "\x1b[?2026h";
constexpr std::string_view kEnd = "\x1b[?2026l";

// Cells alternate character and attribute bytes. The tests also need the defaults left here: a
// shown cursor would add a move after the cells of each non-empty update.
Frame BlankFrame() {
  Frame frame;
  for (std::size_t i = 0; i < kScreenBytes; i += 2) {
    frame.Cells[i] = ' ';
    frame.Cells[i + 1] = 0x07;
  }
  return frame;
}

// The size stays at the default, and the expected positions count on the display then starting at
// the terminal's top left corner.
TerminalLook LookOf(ColourTier tier) {
  TerminalLook look;
  look.Tier = tier;
  return look;
}

TEST(Glyphs, CodePage437) {
  const struct {
    std::uint8_t C;
    char32_t Glyph;
  } cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x0F, U'\u263C'}, {0x1F, U'\u25BC'}, {0x41, U'A'},
      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0xB0, U'\u2591'}, {0xB1, U'\u2592'}, {0xC9, U'\u2554'},
      {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xDF, U'\u2580'}, {0xE1, U'\u00DF'}, {0xF9, U'\u2219'},
      {0xFE, U'\u25A0'}, {0xFF, U' '},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.C));
    EXPECT_EQ(GlyphOf(c.C), c.Glyph);
  }
  // Every character from 128 to 254 has a glyph of its own that reads back as itself.
  for (int c = 0x80; c < 0xFF; c++) {
    // 0xFF is outside the loop because its glyph is the blank that 0x00 gives too, so the glyph
    // alone could not lead back to it.
    std::uint8_t back = 0;
    ASSERT_TRUE(Cp437Of(GlyphOf(static_cast<std::uint8_t>(c)), back)) << c;
    EXPECT_EQ(back, c);
  }
}

TEST(Update, NothingChangedSendsNothing) {
  Frame frame = BlankFrame();
  EXPECT_EQ(BuildUpdate(frame, &frame, LookOf(ColourTier::kTrueColour)), "");
}

// Each pen starts with 0 because the first pen of an update is unknown and begins with a reset.
// For 0x1E the text is PC colour 14 and the background 1; in the 16-colour tier these map to ANSI
// 11 and 4, giving 90 + 11 - 8 = 93 and 40 + 4 = 44.
TEST(Update, OneCellInEachTier) {
  const struct {
    const char* Name;
    ColourTier Tier;
    std::uint8_t Attribute;
    std::string_view Pen;
  } cases[] = {
      {"24-bit yellow on blue", ColourTier::kTrueColour, 0x1E, "0;38;2;255;255;85;48;2;0;0;170"},
      {"256 yellow on blue", ColourTier::k256, 0x1E, "0;38;5;227;48;5;19"},
      {"16 yellow on blue", ColourTier::k16, 0x1E, "0;93;44"},
      {"16 brown on cyan", ColourTier::k16, 0x36, "0;33;46"},
      {"16 red on magenta", ColourTier::k16, 0x54, "0;31;45"},
      {"mono normal", ColourTier::kMonochrome, 0x07, "0"},
      {"mono bright", ColourTier::kMonochrome, 0x0F, "0;1"},
      {"mono underline", ColourTier::kMonochrome, 0x01, "0;4"},
      {"mono bright underline", ColourTier::kMonochrome, 0x09, "0;1;4"},
      {"mono reverse", ColourTier::kMonochrome, 0x70, "0;7"},
      {"mono colour text reads as bright", ColourTier::kMonochrome, 0x1E, "0;1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Frame before = BlankFrame();
    Frame after = before;
    PutCell(after.Cells.data(), 4, 2, 'A', c.Attribute);
    // Terminal positions are row first and count from 1, so column 4, row 2 becomes 3;5.
    std::string expected =
        std::string(kBegin) + "\x1b[3;5H\x1b[" + std::string(c.Pen) + "mA" + std::string(kEnd);
    EXPECT_EQ(BuildUpdate(after, &before, LookOf(c.Tier)), expected);
  }
}

TEST(Update, MonochromeHiddenAttributesShowNothing) {
  for (std::uint8_t attribute : {0x00, 0x08, 0x80, 0x88}) {
    SCOPED_TRACE(static_cast<int>(attribute));
    // The character bytes differ, so the quick byte comparison does not skip the cell. Only the
    // comparison of looks, a blank in the same pen on both sides, keeps it from being sent.
    Frame before = BlankFrame();
    PutCell(before.Cells.data(), 0, 0, ' ', attribute);
    Frame after = before;
    PutCell(after.Cells.data(), 0, 0, 'X', attribute);
    EXPECT_EQ(BuildUpdate(after, &before, LookOf(ColourTier::kMonochrome)), "");
  }
}

TEST(Update, BlinkingCellsChangeWithThePhase) {
  Frame on = BlankFrame();
  PutCell(on.Cells.data(), 10, 0, 'B', 0x8E);  // blinking yellow on black
  PutCell(on.Cells.data(), 11, 0, 'C', 0x0E);  // the same colours, not blinking
  Frame off = on;
  // The bytes stay equal and only the phase differs, so the blink bit alone decides what is
  // redrawn: B becomes a space in its own colours, and C is not sent.
  off.BlinkVisible = false;
  std::string update = BuildUpdate(off, &on, LookOf(ColourTier::kTrueColour));
  EXPECT_EQ(update, std::string(kBegin) + "\x1b[1;11H\x1b[0;38;2;255;255;85;48;2;0;0;0m " +
                        std::string(kEnd));
  // The escape sequences of this update contain no capital B, so finding one means the character
  // was drawn.
  EXPECT_NE(BuildUpdate(on, &off, LookOf(ColourTier::kTrueColour)).find('B'), std::string::npos);
}

TEST(Update, RunsOfCellsShareMovesAndColours) {
  Frame before = BlankFrame();
  Frame after = before;
  // After the first cell the writer knows the cursor has advanced and the pen is unchanged, so the
  // other 39 cells cost one byte each.
  for (int col = 0; col < 40; col++) PutCell(after.Cells.data(), col, 5, 'a' + col % 26, 0x1F);
  std::string update = BuildUpdate(after, &before, LookOf(ColourTier::k256));
  std::string expected = std::string(kBegin) + "\x1b[6;1H\x1b[0;38;5;231;48;5;19m";
  for (int col = 0; col < 40; col++) expected += static_cast<char>('a' + col % 26);
  EXPECT_EQ(update, expected + std::string(kEnd));
}

TEST(Update, GlyphsThatMayBeWidePlaceTheNextCell) {
  Frame before = BlankFrame();
  Frame after = before;
  // A smiley, drawn two cells wide by some terminals.
  PutCell(after.Cells.data(), 0, 0, 0x01, 0x07);
  // The smiley leaves the cursor's place uncertain, so a move to 1;2 comes before the A. The line
  // glyph U+2500 does not, so B follows it directly.
  PutCell(after.Cells.data(), 1, 0, 'A', 0x07);
  PutCell(after.Cells.data(), 2, 0, 0xC4, 0x07);  // box drawing is safe
  PutCell(after.Cells.data(), 3, 0, 'B', 0x07);
  std::string update = BuildUpdate(after, &before, LookOf(ColourTier::kMonochrome));
  EXPECT_EQ(update,
            std::string(kBegin) + "\x1b[1;1H\x1b[0m\u263A\x1b[1;2HA\u2500B" + std::string(kEnd));
}

TEST(Update, CursorShowsAndMovesCentred) {
  TerminalLook look = LookOf(ColourTier::kTrueColour);
  look.Columns = 100;
  look.Rows = 31;
  Frame before = BlankFrame();
  Frame after = before;
  // The margins are (100 - 80) / 2 = 10 and (31 - 25) / 2 = 3, so the cursor goes to row 3 + 4 + 1
  // = 8, column 10 + 9 + 1 = 20. The shape is equal in both frames and is not sent.
  after.CursorVisible = true;
  after.CursorColumn = 9;
  after.CursorRow = 4;
  // The display starts at column 11, row 4 of a 100x31 terminal.
  EXPECT_EQ(BuildUpdate(after, &before, look),
            std::string(kBegin) + "\x1b[8;20H\x1b[?25h" + std::string(kEnd));
  Frame moved = after;
  moved.CursorColumn = 10;
  EXPECT_EQ(BuildUpdate(moved, &after, look),
            std::string(kBegin) + "\x1b[8;21H" + std::string(kEnd));
  Frame hidden = moved;
  hidden.CursorVisible = false;
  EXPECT_EQ(BuildUpdate(hidden, &moved, look),
            std::string(kBegin) + "\x1b[?25l" + std::string(kEnd));
  Frame offScreen = moved;
  // A row past the last of the 25 counts as hidden even while CursorVisible is true, so the cursor
  // is switched off and not moved.
  offScreen.CursorRow = 255;
  EXPECT_EQ(BuildUpdate(offScreen, &moved, look),
            std::string(kBegin) + "\x1b[?25l" + std::string(kEnd));
}

TEST(Update, FullDrawFillsTheBorderAround) {
  TerminalLook look = LookOf(ColourTier::k16);
  look.Columns = 82;
  look.Rows = 27;
  look.BrightBackgrounds = false;
  Frame frame = BlankFrame();
  // PC colour 9 is ANSI 12, which becomes 40 + 12 - 8 = 44 here instead of 104.
  frame.Border = 9;  // light blue: without bright backgrounds, blue
  std::string update = BuildUpdate(frame, nullptr, look);
  // The first row is border only; display rows have one border cell on each side.
  std::string firstRow = std::string(kBegin) + "\x1b[1;1H\x1b[0;44m" + std::string(82, ' ');
  EXPECT_EQ(update.substr(0, firstRow.size()), firstRow);
  // Only colours change between border and cells, so no reset is sent. The border pen has no text
  // colour of its own, hence the 39 on the way back to it.
  EXPECT_NE(update.find("\x1b[2;1H \x1b[37;40m" + std::string(80, ' ') + "\x1b[39;44m \x1b[3;1H"),
            std::string::npos);
  // A new border colour draws everything again.
  Frame red = frame;
  // The cells are equal, and comparing them would never reach the margins. BuildUpdate therefore
  // drops the previous frame when the border differs.
  red.Border = 4;
  EXPECT_NE(BuildUpdate(red, &frame, look).find("\x1b[1;1H\x1b[0;41m"), std::string::npos);
}

}  // namespace
