// What the back ends that show the display in a grid of character cells share (the terminal, the
// Windows console): where the 80x25 display stands in a larger grid, the notice shown in a
// smaller one, the line that refuses a device that cannot show it, the blinking's timing, and
// the plain text, the
// display's text as lines with a prompt and a line of input as the key press. No I/O happens
// here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/pc.h"

namespace platform {

/* === The display in a grid of cells === */

// Where the 80x25 display stands in a grid of cells at least that large: centred.
struct DisplayPlacement {
  int Left;  // the grid's column of the display's first column, 0-based
  int Top;   // the grid's row of the display's first row
};
DisplayPlacement PlacementIn(int columns, int rows);

// True when a grid of that size cannot show the 80x25 display.
bool GridTooSmall(int columns, int rows);

// The lines of the notice shown in place of the display while the grid (a terminal, a console
// window: `device`) is smaller than 80x25, each to be centred, the group in the middle rows.
constexpr int kSizeNoticeLines = 3;
std::array<std::string, kSizeNoticeLines> SizeNoticeLines(std::string_view device, int columns,
                                                          int rows);

// The failure line of a device that cannot be used at all: why, and that the program's plain
// text (kTextOption) needs none.
std::string RefusalText(std::string_view why, std::string_view program);

// The exit codes of a back end that shows cells: Ctrl-C (130, as a shell reports SIGINT), the
// device's input gone, the device refused (RefusalText).
constexpr int kInterruptExit = 130;
constexpr int kEndOfInputExit = 1;
constexpr int kRefusedExit = 1;

/* === Blinking === */

// Whether cells whose attribute has kBlinkBit set show their glyph at a moment of a clock in
// milliseconds (the half periods of kBlinkHalfPeriodMs alternate, the first shown), and how
// many milliseconds from then until that changes.
bool BlinkVisibleAt(std::int64_t ms);
int MsToBlinkChange(std::int64_t ms);
// True when any of the 80x25 cells (character, attribute, row-major) blinks.
bool AnyCellBlinks(const unsigned char* cells);

/* === Plain text (Showing::kText) === */

// What a key wait writes in plain text: the display's text (ScreenText), each line ended by
// '\n', then the prompt line.
std::string BuildTextPage(const unsigned char* cells);

// The key press a line of input (without its newline) stands for: Esc for a line that holds
// an Esc character or is "q" or "Q" (blanks around it aside); Enter for any other line, the
// empty one included.
KeyPress KeyPressOfLine(std::string_view line);

}  // namespace platform
