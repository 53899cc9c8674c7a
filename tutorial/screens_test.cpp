// The decisive cells of every screen, as the screens are meant to be (frames, colours, where
// each quoted text and marker stands, which blanks are texture and which stay black), and the
// sample data lined up under its template and markers.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"
#include "test_support/text_pictures.h"
#include "test_support/tour_run.h"
#include "tutorial/palette.h"
#include "tutorial/styled_text.h"
#include "tutorial/tutorial.h"

using namespace platform;
using namespace screen;
using namespace tutorial;
using namespace test_support;

namespace {

// Plays the whole tour with queued key presses and checks the displays captured at its key waits
// against tables of expected cells and texts. Three tests follow one path: start a TourRun, push
// twenty blanks, run it, then look up screen n as the capture at index n - 1. One compares exact
// character and attribute bytes, while the other two compare whole lines through ShownAt, which
// treats texture and empty cells as blanks. The last test runs no tour: it draws two pictures
// straight onto pages and reads their rows with RowText to check that fields, template digits and
// markers share columns.
struct Cell {
  // Used only in the failure trace, so it need not be unique: "box corner" stands for both screen
  // 18 and screen 19, and the trace adds the screen, column and row.
  const char* Name;
  int Screen;  // 1-20: the display at that screen's key wait
  int Column;  // 1-80
  int Row;     // 1-25
  // Compared as the exact byte, so an empty cell (0) and a written blank (' ') count as different
  // here, though both look black on the display.
  std::uint8_t Character;
  // The low four bits are the foreground and the high four the background and blink: kBand, 0x53,
  // is foreground 3 (cyan) on background 5 (magenta).
  std::uint8_t Attribute;
};

// A picture is pinned down by its corners, its edges, the first and last cell of a coloured word,
// and the cell just outside. For ORD.EXE on screen 1, columns 36 and 42 must be red and column 43
// cyan again, so a colour that starts late or runs on is caught. A deliberate change to a screen's
// layout needs its entries here changed too.
const Cell kDecisiveCells[] = {
    // Screen 1: the blue title box, the title in place, the welcome box in the "T" frame set.
    {"title box corner", 1, 17, 1, 201, 1},
    {"title box side", 1, 17, 2, 186, 1},
    {"title box far corner", 1, 59, 3, 188, 1},
    {"title's leading blank keeps magenta", 1, 18, 2, ' ', 5},
    {"title starts", 1, 20, 2, 'A', 15},
    {"Varnix green", 1, 43, 2, 'V', 2},
    {"title's trailing blank", 1, 58, 2, ' ', 15},
    {"no bar left in the title box", 1, 19, 2, ' ', 5},
    {"magenta block gone, column 60", 1, 60, 10, ' ', 3},
    {"magenta block gone, column 80", 1, 80, 10, ' ', 3},
    {"nothing outside the panel", 1, 10, 10, 0, 0},
    {"welcome box corner", 1, 17, 11, 219, 1},
    {"welcome box top edge", 1, 18, 11, 223, 1},
    {"welcome box bottom edge", 1, 18, 16, 220, 1},
    {"welcome box right side", 1, 61, 13, 219, 1},
    {"welcome text", 1, 19, 12, 'T', 3},
    {"ORD.EXE red", 1, 36, 13, 'O', 4},
    {"ORD.EXE ends red", 1, 42, 13, 'E', 4},
    {"after ORD.EXE cyan", 1, 43, 13, ' ', 3},
    {"Esc red", 1, 19, 14, 'E', 4},
    {"Esc ends red", 1, 21, 14, 'c', 4},
    {"last welcome line", 1, 19, 15, 'O', 3},
    {"notice turned cyan", 1, 8, 25, 'O', 3},
    {"whole notice row cyan", 1, 1, 25, 0, 3},

    // Screen 2: textured, the option list at column 22.
    {"texture in the corner", 2, 1, 1, 177, 1},
    {"opening line", 2, 11, 4, 'T', 3},
    {"Varnix green", 2, 15, 4, 'V', 2},
    {"ORD.EXE red", 2, 31, 4, 'O', 4},
    {"OPTIONS heading white", 2, 15, 9, 'O', 15},
    {"SORT option", 2, 22, 11, 'S', 15},
    {"padding becomes texture", 2, 26, 11, 177, 1},
    {"SORT bullet", 2, 33, 11, 254, 14},
    {"REARRANGE bullet", 2, 33, 12, 254, 14},
    {"DELETE bullet", 2, 33, 13, 254, 14},
    {"DELETE option word", 2, 35, 13, 'D', 15},
    {"gap between words is texture", 2, 34, 13, 177, 1},

    // Screen 3.
    {"first line", 3, 11, 3, 'I', 3},
    {"SORT TEMPLATE magenta", 3, 44, 3, 'S', 5},
    {"EDITING green", 3, 58, 3, 'E', 2},
    {"AS FOLLOWS on row 5", 3, 11, 5, 'A', 3},
    {"SORT white in the running text", 3, 66, 17, 'S', 15},
    {"the paragraph's last row", 3, 11, 18, 'U', 3},
    {"texture below the text", 3, 1, 25, 177, 1},

    // Screen 4: the listing on black, texture below it, row 24's gaps black.
    {"first listing line", 4, 1, 1, 'A', 14},
    {"eighth listing line", 4, 1, 8, 'T', 14},
    {"listing gap stays black", 4, 13, 1, ' ', 14},
    {"beyond the listing black", 4, 70, 5, ' ', 15},
    {"row 9 black", 4, 1, 9, ' ', 15},
    {"row 10 texture", 4, 1, 10, 177, 1},
    {"wanted form", 4, 7, 17, 'F', 3},
    {"the problem's last row", 4, 7, 15, 'W', 3},
    {"its apostrophe", 4, 10, 15, '\'', 3},
    {"wanted order yellow", 4, 7, 20, 'Y', 14},
    {"texture before the text", 4, 1, 20, 177, 1},
    {"row 24 keeps texture at its start", 4, 1, 24, 177, 1},
    {"row 24's gap stays black", 4, 10, 24, ' ', 3},
    {"row 25 texture", 4, 80, 25, 177, 1},

    // Screen 5: the example line and its markers on black.
    {"example line", 5, 1, 1, 'T', 14},
    {"row 2 black", 5, 1, 2, ' ', 15},
    {"row 3 texture", 5, 1, 3, 177, 1},
    {"field names", 5, 22, 7, 'Y', 14},
    {"row 7 black", 5, 1, 7, ' ', 15},
    {"field number 1", 5, 22, 8, '1', 14},
    {"field number 5", 5, 48, 8, '5', 14},
    {"row 9 texture", 5, 1, 9, 177, 1},
    {"FIELD yellow in the running text", 5, 54, 10, 'F', 14},
    {"row 16 texture", 5, 80, 16, 177, 1},
    {"row 17 black", 5, 1, 17, ' ', 15},
    {"example line again", 5, 1, 18, 'T', 14},
    {"name marker", 5, 1, 19, '5', 14},
    {"marker gap black", 5, 2, 19, ' ', 14},
    {"name marker end", 5, 12, 19, '5', 14},
    {"month marker", 5, 26, 19, '2', 14},
    {"day marker", 5, 30, 19, '3', 14},
    {"year marker", 5, 32, 19, '1', 14},
    {"time marker", 5, 36, 19, '4', 14},
    {"time marker end", 5, 43, 19, '4', 14},
    {"row 20 black", 5, 1, 20, ' ', 15},
    {"row 21 texture", 5, 1, 21, 177, 1},

    // Screen 6: the template-editor picture, texture from row 13 down.
    {"sample line", 6, 1, 2, '1', 3},
    {"template starts", 6, 25, 5, '2', 14},
    {"template's file name digit", 6, 41, 5, '7', 14},
    {"template gap black", 6, 50, 5, 0, 0},
    {"template's last digit", 6, 65, 5, '7', 14},
    {"first tab arrow", 6, 5, 6, 24, 2},
    {"between arrows black", 6, 6, 6, 0, 0},
    {"last tab arrow", 6, 75, 6, 24, 2},
    {"column number 05", 6, 4, 7, '0', 5},
    {"column number 05 ends under its arrow", 6, 5, 7, '5', 5},
    {"column number 10", 6, 9, 7, '1', 5},
    {"column number 10 ends", 6, 10, 7, '0', 5},
    {"column number 75", 6, 74, 7, '7', 5},
    {"column number 75 ends", 6, 75, 7, '5', 5},
    {"heading", 6, 3, 9, 'E', 3},
    {"heading's cyan blank", 6, 45, 9, ' ', 3},
    {"heading's white blank", 6, 46, 9, ' ', 15},
    {"marker digit yellow", 6, 34, 16, '1', 14},
    {"its quote cyan", 6, 33, 16, '\'', 3},
    {"TEMPLATE green", 6, 51, 16, 'T', 2},
    {"second heading line", 6, 3, 10, '(', 15},
    {"PgUp red", 6, 10, 10, 'P', 4},
    {"slash white", 6, 14, 10, '/', 15},
    {"PgDn red", 6, 15, 10, 'P', 4},
    {"row 12 black", 6, 1, 12, 0, 0},
    {"row 13 texture", 6, 1, 13, 177, 1},
    {"bottom texture", 6, 80, 25, 177, 1},

    // Screen 7: texture from row 12 down.
    {"row 11 black", 7, 1, 11, 0, 0},
    {"row 12 texture", 7, 1, 12, 177, 1},
    {"editor text", 7, 7, 13, 'W', 3},
    {"the software cursor red", 7, 20, 14, '|', 4},
    {"TEMPLATE green", 7, 46, 14, 'T', 2},

    // Screen 9: textured all over.
    {"texture in the corner", 9, 1, 1, 177, 1},
    {"first block", 9, 10, 4, 'A', 3},
    {"FIELDS yellow", 9, 49, 6, 'F', 14},
    {"REARRANGEMENT white", 9, 41, 7, 'R', 15},
    {"TEMPLATE green", 9, 14, 19, 'T', 2},
    {"the last block's last row", 9, 10, 20, 'S', 3},

    // Screen 10: the dotted backdrop, the parameters at columns 15 and 33.
    {"frame corner", 10, 1, 1, 201, 1},
    {"frame far corner", 10, 80, 25, 188, 1},
    {"black column inside the frame", 10, 2, 2, 0, 0},
    {"black column on the right", 10, 79, 24, 0, 0},
    {"first dot", 10, 3, 2, 249, 1},
    {"last dot", 10, 78, 24, 249, 1},
    {"dots before a line", 10, 10, 6, 249, 1},
    {"opening line", 10, 11, 6, 'W', 3},
    {"SORT white", 10, 20, 6, 'S', 15},
    {"parameter name", 10, 15, 9, 'I', 15},
    {"dots between name and bullet", 10, 26, 9, 249, 1},
    {"parameter bullet", 10, 33, 9, 254, 5},
    {"blank after the bullet is a strip", 10, 34, 9, ' ', 5},
    {"description", 10, 35, 9, 'C', 3},
    {"last parameter", 10, 15, 13, 'T', 15},
    {"SORT ORDER's SORT white", 10, 35, 11, 'S', 15},
    {"the closing block's last row", 10, 11, 19, 'W', 3},
    {"dots before it", 10, 10, 19, 249, 1},

    // Screen 11: one paragraph on every row from 6 to 20.
    {"its second row", 11, 10, 7, 'W', 3},
    {"its eighth row", 11, 10, 13, 'W', 3},
    {"its thirteenth row", 11, 10, 18, 'R', 3},
    {"FIELDS yellow", 11, 16, 18, 'F', 14},
    {"its last row", 11, 10, 20, 'B', 3},

    // Screen 12.
    {"warning yellow", 12, 11, 17, 'I', 14},
    {"Esc in the warning red", 12, 24, 17, 'E', 4},
    {"warning goes on yellow", 12, 27, 17, ',', 14},
    {"SORT STRING white", 12, 31, 7, 'S', 15},
    {"SORT STRING white again", 12, 38, 10, 'S', 15},
    {"the stepping block's last row", 12, 11, 15, 'O', 3},
    {"the warning's last row", 12, 11, 21, 'P', 3},

    // Screen 13.
    {"the opening block's last row", 13, 11, 6, 'R', 3},
    {"OUTPUT FILE magenta", 13, 30, 6, 'O', 5},
    {"INPUT FILE magenta", 13, 61, 10, 'I', 5},

    // Screen 14: the configuration entries with their blue leaders.
    {"INC", 14, 11, 7, 'I', 15},
    {"INC leader", 14, 14, 7, 249, 1},
    {"INC >>", 14, 16, 7, '>', 1},
    {"INC >> ends", 14, 17, 7, '>', 1},
    {"blank after >> blue", 14, 18, 7, ' ', 1},
    {"INC meaning", 14, 19, 7, 'I', 15},
    {"STR leader periods", 14, 14, 12, '.', 1},
    {"STR leader periods end", 14, 15, 12, '.', 1},
    {"STR >>", 14, 16, 12, '>', 1},
    {"REM, the last triboolean", 14, 11, 17, 'R', 15},
    {"RMBLSTR", 14, 11, 22, 'R', 15},
    {"RMBLSTR leader", 14, 18, 22, 249, 1},
    {"RMBLSTR >>", 14, 20, 22, '>', 1},
    {"RMBLSTR meaning", 14, 23, 22, 'L', 15},
    {"STG leader periods", 14, 14, 23, '.', 1},
    {"STG leader ends", 14, 19, 23, '.', 1},
    {"STG >>", 14, 20, 23, '>', 1},
    {"OVW leader dots", 14, 14, 24, 249, 1},
    {"OVW leader ends", 14, 19, 24, 249, 1},
    {"OVW meaning", 14, 23, 24, 'O', 15},

    // Screen 15: the red warning with NOT in white.
    {"warning red", 15, 10, 10, 'I', 4},
    {"NOT white", 15, 16, 10, 'N', 15},
    {"after NOT red again", 15, 19, 10, ' ', 4},
    {"the opening block's last row", 15, 10, 8, 'O', 3},
    {"the last block's last row", 15, 10, 22, 'N', 3},

    // Screen 16.
    {"TRIBOOLEAN green", 16, 28, 7, 'T', 2},
    {"the first block's last row", 16, 11, 10, 'C', 5},
    {"the second block's last row", 16, 11, 16, 'C', 3},
    {"the last block's last row", 16, 11, 21, 'H', 3},

    // Screen 17.
    {"lead-in", 17, 11, 5, 'B', 3},
    {"DOS magenta", 17, 32, 5, 'D', 5},
    {"TEMPLATE green", 17, 25, 6, 'T', 2},
    {"dots under the lead-in", 17, 40, 12, 249, 1},

    // Screens 18 and 19: the picture with the single-line blue box below.
    {"box corner", 18, 1, 13, 218, 1},
    {"box top edge", 18, 2, 13, 196, 1},
    {"box right corner", 18, 80, 13, 191, 1},
    {"box side", 18, 1, 14, 179, 1},
    {"box bottom corner", 18, 1, 25, 192, 1},
    {"box far corner", 18, 80, 25, 217, 1},
    {"procedure title", 18, 3, 14, 'S', 14},
    {"box inside black", 18, 2, 14, 0, 0},
    {"FIELDS yellow", 18, 3, 20, 'F', 14},
    {"picture above intact", 18, 25, 5, '2', 14},
    {"no texture above the box", 18, 1, 12, 0, 0},
    {"box corner", 19, 1, 13, 218, 1},
    {"box far corner", 19, 80, 25, 217, 1},
    {"example text", 19, 3, 14, 'T', 3},
    {"TEMPLATE green", 19, 15, 14, 'T', 2},

    // Screen 20 at the final prompt: the title picture with its band, the prompt on row 1.
    {"PRESS ANY KEY", 20, 2, 1, 'P', 15},
    {"PRESS ANY KEY ends", 20, 14, 1, 'Y', 15},
    {"TO RETURN TO DOS", 20, 61, 1, 'T', 15},
    {"DOS magenta", 20, 74, 1, 'D', 5},
    {"DOS ends", 20, 76, 1, 'S', 5},
    {"column 1 untouched", 20, 1, 1, 0, 0},
    {"panel corner", 20, 17, 1, 201, 3},
    {"panel's top joints", 20, 18, 1, 203, 3},
    {"panel's bottom joints", 20, 18, 24, 202, 3},
    {"band's corner", 20, 22, 4, 186, kBand},
    {"band's far corner", 20, 54, 21, 186, kBand},
    {"right of the band cyan", 20, 55, 4, 186, 3},
    {"below the band cyan again", 20, 22, 22, 186, 3},
    {"emblem window", 20, 26, 6, ' ', 15},
    {"emblem corner", 20, 27, 6, 218, 5},
    {"emblem far corner", 20, 49, 19, 217, 5},
    {"emblem centre joint", 20, 37, 12, 215, 5},
    {"notice blue again", 20, 8, 25, 'O', 1},
};

TEST(ScreensTest, DecisiveCellsOfEveryScreen) {
  TourRun run;
  run.Start();
  // One blank for each of the twenty key waits, queued before Run so that the tour finds them as
  // it goes. A blank moves on to the next screen; Esc would leave the tour early and cut the list
  // of waits short.
  PushKeys(std::string(20, ' '));
  run.Run();
  // An ASSERT and not an EXPECT: the loop below indexes Waits with screen numbers up to 20, so the
  // test has to stop here when there are fewer captures.
  ASSERT_EQ(run.Waits.size(), 20u);

  for (const Cell& c : kDecisiveCells) {
    SCOPED_TRACE("screen " + std::to_string(c.Screen) + ": " + c.Name + " (" +
                 std::to_string(c.Column) + "," + std::to_string(c.Row) + ")");
    const ScreenImage& shown = run.Waits[c.Screen - 1].Display;
    // The table counts columns and rows from 1, CellOffset from 0. The result is the byte offset
    // of the character, with the attribute in the next byte: column 20, row 2 is cell 1 * 80 + 19
    // = 99, at byte 198.
    std::size_t cell = CellOffset(c.Column - 1, c.Row - 1);
    EXPECT_EQ(shown[cell], c.Character);
    EXPECT_EQ(shown[cell + 1], c.Attribute);
  }
}

// The characters a row of the display shows from a column on, as many as the text has;
// texture and empty cells read as blanks.
std::string ShownAt(const ScreenImage& shown, int column, int row, std::size_t length) {
  std::string found;
  // Stops at the right edge instead of running on into the next row. From column 78 with a length
  // of 5 only three characters come back, so a text that would pass the edge fails its comparison
  // by being too short.
  for (int i = 0; i < static_cast<int>(length) && column + i <= kScreenCols; ++i) {
    std::size_t cell = CellOffset(column - 1 + i, row - 1);
    // Folding texture and 0 into ' ' lets a text with gaps match whatever fills those gaps. The
    // backdrop dot (kDot) is not folded, so a dot showing through inside a line still makes the
    // comparison fail.
    found += shown[cell] == kShade || shown[cell] == 0 ? ' ' : static_cast<char>(shown[cell]);
  }
  return found;
}

// The lines a block of styled text shows: its attribute bytes gone, '~' as the apostrophe it
// shows as.
std::vector<std::string> ShownLines(const TextBlock& block) {
  // Starts with one empty line, so that lines.back() is valid from the first byte on; a text with
  // n line breaks gives n + 1 lines.
  std::vector<std::string> lines(1);
  for (char c : block.Text) {
    // Has to be tested before the attribute check below: octal 022 is 18, which is above 15 and
    // would otherwise be kept as a shown character.
    if (c == '\022') {
      lines.emplace_back();
    } else if (static_cast<unsigned char>(c) > 15) {
      // Bytes 0 to 15 set a colour and take no cell, so they are dropped. The cast to unsigned
      // char in the condition keeps bytes above 127, such as the dot 249, which are negative where
      // char is signed. Cyan, IT~S, a break, yellow and OK give the two lines IT'S and OK.
      lines.back() += c == '~' ? '\'' : c;
    }
  }
  return lines;
}

// Every line of every block of the text screens and of the welcome screen stands where its
// block puts it, whole, on the screen's display.
TEST(ScreensTest, EveryTextOfItsTableStandsWhereTheTablePutsIt) {
  TourRun run;
  run.Start();
  PushKeys(std::string(20, ' '));
  run.Run();
  ASSERT_EQ(run.Waits.size(), 20u);

  // Pairs a block with the screen that shows it and with how far its display differs from where it
  // was written. Block does not own anything: it points at the tour's own text tables, which must
  // outlive the list.
  struct Placed {
    int Screen;
    const TextBlock* Block;
    int RowsUp;        // the block is shown this many rows above where it was written
    int CoveredFirst;  // its first characters are covered (by the title box's side)
  };
  // The title's entry carries the only shifts: it is looked for four rows higher than written, so
  // a line written on row 6 is expected on row 2, and without its first character.
  std::vector<Placed> placed = {
      {1, &TitleLine(), 4, 1}, {1, &MakersNotice(), 0, 0}, {1, &WelcomeText(), 0, 0}};
  // The screens that have a table of blocks. Screen 1 is entered by hand above, and texts from
  // screens 4 to 7, 18 and 20 are listed in kQuotedTexts instead.
  for (int screen : {2, 3, 9, 10, 11, 12, 13, 14, 15, 16, 17}) {
    // Without this, a screen whose table came back empty would add nothing to the list and the
    // test would pass without having looked at it.
    ASSERT_FALSE(TextScreenBlocks(screen).empty()) << "text screen " << screen;
    // The address taken is that of the block in the table behind the span, not of the span itself,
    // so it stays good after this loop ends.
    for (const TextBlock& block : TextScreenBlocks(screen))
      placed.push_back({screen, &block, 0, 0});
  }
  for (const Placed& p : placed) {
    const std::vector<std::string> lines = ShownLines(*p.Block);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Taken as a real column from 1 to 80. A block centred by a column above 80 cannot be listed
      // as it stands, because ShownAt would return an empty string for it.
      const int column = p.Block->Column + p.CoveredFirst;
      // Each line break moves one row down and back to the start column, so line i stands i rows
      // below the block's first row.
      const int row = p.Block->Row + static_cast<int>(i) - p.RowsUp;
      // Drops as many characters as the column above moved right, so the rest of the line is still
      // compared cell for cell. The line must be at least CoveredFirst long, or substr throws.
      const std::string line = lines[i].substr(static_cast<std::size_t>(p.CoveredFirst));
      SCOPED_TRACE("screen " + std::to_string(p.Screen) + " at (" + std::to_string(column) + "," +
                   std::to_string(row) + "): " + line);
      // Reads only as many cells as the line has, so anything standing after its end goes
      // unnoticed, and colours are not compared here; the table of decisive cells covers those.
      EXPECT_EQ(ShownAt(run.Waits[p.Screen - 1].Display, column, row, line.size()), line);
    }
  }
}

// The texts of the template lesson and the closing, that stand exactly as given where they
// stand.
struct QuotedText {
  int Screen;
  int Column;
  int Row;
  // Holds the characters as shown, since it is compared directly and not passed through
  // ShownLines: no attribute bytes, no line breaks, and a real apostrophe instead of '~'. A blank
  // matches texture, an empty cell or a written blank.
  std::string_view Text;
};

// Spacing inside these strings is part of the check. On screen 5 the digits of row 8 must start
// under the field names of row 7: the 5 has offset 26, as NAME has, and so stands in column 22 +
// 26 = 48. On screen 6 the column numbers start at column 4, five apart, so that each ends in the
// column it names.
const QuotedText kQuotedTexts[] = {
    {4, 7, 17, "FOR OUR SORT TO WORK, THE LINE HAS TO LOOK LIKE THIS TO THE"},
    {4, 7, 18, "SORT ROUTINE:         (SPACES ARE NOT REQUIRED)"},
    {4, 7, 20, "YEAR MONTH DAY HOUR MIN SEC NAME"},
    {5, 22, 7, "YEAR MONTH DAY HOURMINSEC NAME"},
    {5, 22, 8, "1    2     3   4          5"},
    {5, 1, 19, "5          5             22 33 11  4      4"},
    {5, 7, 22, "NOTE THAT FIELD 5 ENDS BEYOND THE END OF THE NAME IN THIS"},
    {6, 25, 5, "22 33 11 55 66447"},
    {6, 65, 5, "7"},
    {6, 3, 9, "EDITING A SORT TEMPLATE FOR THE INPUT FILE "},
    {6, 3, 10, "(PRESS PgUp/PgDn TO VIEW OTHER LINES IN FILE)"},
    {6, 4, 7, "05   10   15   20   25   30   35   40   45   50   55   60   65   70   75"},
    {7, 7, 24, "THE TavoCursor..."},
    {18, 3, 14, "SORT TEMPLATE EDITING PROCEDURE:"},
    {18, 3, 16, "3 LINES OF THE INPUT FILE TO BE SORTED ARE DISPLAYED."},
    {20, 2, 1, "PRESS ANY KEY"},
    {20, 61, 1, "TO RETURN TO DOS"},
};

TEST(ScreensTest, QuotedTextsStandExactlyWhereTheyBelong) {
  TourRun run;
  run.Start();
  PushKeys(std::string(20, ' '));
  run.Run();
  ASSERT_EQ(run.Waits.size(), 20u);

  for (const QuotedText& q : kQuotedTexts) {
    SCOPED_TRACE("screen " + std::to_string(q.Screen) + " at (" + std::to_string(q.Column) + "," +
                 std::to_string(q.Row) + ")");
    EXPECT_EQ(ShownAt(run.Waits[q.Screen - 1].Display, q.Column, q.Row, q.Text.size()), q.Text);
  }
}

// The characters of one row of a page, columns 1-80.
std::string RowText(std::uint8_t page, int row) {
  // Reads a page's own cells, not a captured display, and keeps each byte as it is, so 0 and
  // texture are not turned into blanks. The row counts from 1, but column n is found at index n -
  // 1 of the result. The page must be allocated already, because PageTable is followed without a
  // check.
  std::string text;
  for (int column = 0; column < kScreenCols; ++column) {
    text += static_cast<char>(PageTable[page]->Cells[CellOffset(column, row - 1)]);
  }
  return text;
}

// The example template's digits stand under the fields of all three sample lines, and the
// markers of screen 5 under the fields of the example line.
TEST(ScreensTest, SampleDataLinesUpWithTemplateAndMarkers) {
  TourRun run;
  run.Start();
  // Comes before the drawing calls and RowText, which work on the cells of allocated pages. The
  // tour itself is never run in this test.
  AllocatePages(8);
  DrawTemplateDemo(kTitlePage);
  const std::string templateRow = RowText(kTitlePage, 5);
  // Index 24 is column 25. The gaps in the digits fall at indexes 26, 29, 32 and 35, where the
  // sample lines have separators, and the last digit, 7, is at index 40, where the path begins.
  EXPECT_EQ(templateRow.substr(24, 17), "22 33 11 55 66447");
  EXPECT_EQ(templateRow[64], '7');
  for (int row = 2; row <= 4; ++row) {
    SCOPED_TRACE("sample line on row " + std::to_string(row));
    const std::string line = RowText(kTitlePage, row);
    // For row 2 this compares the line with itself; it says something only for rows 3 and 4.
    EXPECT_EQ(line.substr(0, 3), RowText(kTitlePage, 2).substr(0, 3)) << "one group number";
    // Rows 2, 3 and 4 must show 41, 42 and 43 in columns 5 and 6.
    EXPECT_EQ(line.substr(4, 2), std::to_string(41 + row - 2)) << "consecutive numbers";
    EXPECT_EQ(line[26], '/');
    EXPECT_EQ(line[29], '/');
    EXPECT_EQ(line[35], ':');
    // The a or p stands under the template's first 4, at index 38, and the blank checked next
    // stands under the second 4.
    EXPECT_TRUE(line[38] == 'a' || line[38] == 'p');
    EXPECT_EQ(line[39], ' ');
    // The drive letter stands under the template's first 7. The cast is needed because isalpha is
    // undefined for negative values, which a plain char above 127 can have.
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(line[40])) && line.substr(41, 2) == ":\\")
        << "a path on a drive's root from column 41";
    EXPECT_NE(line[22], ' ') << "size right-aligned to column 23";
  }

  // Takes no page; its picture is read back from kDrawingPage, so it has to be drawn before the
  // rows below are fetched.
  DrawFieldNumbering();
  const std::string example = RowText(kDrawingPage, 18);
  const std::string markers = RowText(kDrawingPage, 19);
  // The marker pairs sit at indexes 25, 28 and 31, which leaves 27 and 30 for the dashes of the
  // date. The two 4s at 35 and 42 enclose an eight-character time with colons at 37 and 40.
  EXPECT_EQ(markers.substr(0, 43), "5          5             22 33 11  4      4");
  EXPECT_EQ(example.substr(27, 1) + example.substr(30, 1), "--") << "month-day-year";
  EXPECT_EQ(example.substr(37, 1) + example.substr(40, 1), "::") << "hour:minute:second";
  // The index of the first blank is the length of the name. Staying below 12 means the name ends
  // before the second 5 marker in column 12; a row with no blank fails as well, since npos is far
  // larger.
  EXPECT_LT(example.find(' '), 12u) << "the example's name is shorter than 12 characters";
  // Row 18 must repeat row 1 byte for byte across all its columns, including whatever fills the
  // cells after the text.
  EXPECT_EQ(example, RowText(kDrawingPage, 1));
}

}  // namespace
