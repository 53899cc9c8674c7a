// The text-screen library: screen pages (page 0 is the display), styled text, the colour map
// for monochrome displays, frames and boxes, rectangle fills and block copies, screen image
// files, and the display's start-up, settings and restoration.
//
// Positions are 1-based (columns 1-80, rows 1-25). Every operation that names a page first
// checks it (CheckPage) and does nothing else when it is not allocated. Cells are consecutive
// (the cell after column 80 of a row is column 1 of the next); a write that would land outside
// the page's 2000 cells is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace screen {

/* === Pages === */

constexpr int kPageCount = 18;                     // PageTable entries 0-17; 0 is the display
constexpr std::uint16_t kFreshCursorField = 3338;  // SavedCol/SavedRow of a new page (0D0Ah)
constexpr std::size_t kPageCellBytes = platform::kScreenBytes;  // the display's 80x25 cells
constexpr std::size_t kPageRecordBytes = 4065;  // one page record as allocated and copied

// One screen page record. Its first kPageRecordBytes bytes are the record (sizeof adds one
// byte of padding, so records are always copied by kPageRecordBytes, never by assignment).
struct ScreenPage {
  std::uint8_t Cells[kPageCellBytes];  // row-major; character byte then attribute byte
  std::uint16_t SavedCol;              // saved cursor column, 1-based
  std::uint16_t SavedRow;              // saved cursor row, 1-based
  std::uint8_t Spare[61];              // zero in a fresh page, no meaning
};
static_assert(offsetof(ScreenPage, SavedCol) == 4000 && offsetof(ScreenPage, SavedRow) == 4002);
static_assert(offsetof(ScreenPage, Spare) + sizeof(ScreenPage::Spare) == kPageRecordBytes);

/* === Library state (one instance, global) === */

extern ScreenPage* PageTable[kPageCount];  // nullptr: not allocated; entry 0 is the display
extern std::uint8_t ColourMap[256];        // attribute translation for monochrome displays
extern std::uint8_t LastCol;  // continuation column of the text writers (1 before any write)
extern std::uint8_t LastRow;  // continuation row of the text writers (1 before any write)

using MissingFileProc = void (*)();
extern MissingFileProc MissingFileHook;  // called when a screen image file cannot be opened
extern std::string HookName;       // file name to the hook, the hook's answer back (full length)
extern std::string ScreenFileDir;  // from "SCRN": searched first; empty or ending in a separator
// The missing-file hook's answer in HookName for "load nothing, go on".
constexpr char kGiveUpName[] = "RETURN";

/* === Pages and colours === */

// True when the page (any number, 0-255) is allocated. Otherwise shows the error box on the
// display, sounds the bell, waits for a key (stored in LastKeyCode) and returns false.
bool CheckPage(std::uint8_t page);
// Copies the 2000 cells from source to destination. From page 0 it first saves the display's
// cursor into page 0's fields and gives them to the destination; to page 0 it carries the
// source's saved cursor fields into page 0's (the hardware cursor does not move).
void CopyPage(std::uint8_t source, std::uint8_t destination);
// All cells of the page become character 0, attribute 0; the cursor fields stay.
void ClearPage(std::uint8_t page);
// Allocates pages 1 to n, zero-filled with cursor fields 3338, and makes "S" the frame set.
// Below 4096 free bytes it returns at once; when a page cannot be had (8192 free bytes before
// each) or n is above 17, it shows the error box for page n and ends the program (exit code 0).
void AllocatePages(std::uint8_t n);
// ColourMap := identity; on a monochrome display 1->6, 4->14, 5->15, 9->14.
void InitColourMap();
// Replaces a non-zero attribute by its ColourMap entry.
void MapColour(std::uint8_t& attribute);
// Passes every attribute of the page through ColourMap (0 included).
void RemapPage(std::uint8_t page);

/* === Text === */

// Styled text (up to 255 bytes): bytes 0-15 set the attribute (mapped), 18 breaks the line back
// to the start column, '~' shows as an apostrophe. Until the first attribute byte the text takes
// the attribute of its start cell. A column above 80 centres the whole text; column 0 / row 0
// continue at LastCol / LastRow. Afterwards LastCol/LastRow are just after the last character.
void WriteStyled(std::uint8_t column, std::uint8_t row, std::uint8_t page, std::string_view text);
// Plain text (up to 255 bytes) in one attribute, cut at column 80; a column above 80 centres.
// LastCol becomes the column after the last one written (81 when column 80 was reached).
void WriteText(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, std::uint8_t page,
               std::string_view text);
// A number's decimal form, like WriteText; a column above 80 is not centred, so nothing shows.
void WriteNumber(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, std::uint8_t page,
                 std::int32_t value);

/* === Frames and boxes === */

// "D", "S", "T" name a ready-made set; one other character makes a frame of it with doubled
// sides; 0 or 2-8 characters replace the frame characters from the first on (beyond 8 ignored).
// Order: top, right, bottom, left, top-left, top-right, bottom-right, bottom-left. "S" at start.
void SetFrame(std::string_view text);
// The outline of a rectangle in the current frame set and one attribute; the inside stays.
void DrawBox(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
             std::uint8_t page, std::uint8_t attribute);

/* === Fills and block copies === */

// Clears the rectangle to character 0, attribute 0; nothing when left > 80 or top > 25, and
// right and bottom are cut to the page.
void ClearBlock(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                std::uint8_t page);
// Clears a row (1-25) of the display.
void ClearRow(std::uint8_t row);
void FillBlock(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
               std::uint8_t page, std::uint8_t attribute, std::uint8_t character);
// Like FillBlock, but only cells whose character is 0, 32 or 255.
void FillBlanks(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                std::uint8_t page, std::uint8_t attribute, std::uint8_t character);
// Sets the attribute of the rectangle's cells; a rectangle reaching outside the page is refused.
void SetBlockAttr(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                  std::uint8_t page, std::uint8_t attribute);
// Copies the rectangle of the source page to (destLeft, destTop) of the destination page as it
// stood before the copy, overlap or not; characters and attributes unmapped.
void CopyBlock(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
               std::uint8_t destLeft, std::uint8_t destTop, std::uint8_t sourcePage,
               std::uint8_t destPage);

/* === Screen image files === */

// A name that says no folder (platform::NameHasFolder) becomes the first existing of:
// ScreenFileDir + name, the program's directory + name, the directory above the current one +
// name, and the installed data folder + name; otherwise (and a name with a folder) it stays as
// it is.
void FindScreenFile(std::string& name);
// Loads the first 4000 bytes of a screen image file into the page's cells (remapped on a
// monochrome display); a file shorter than 4000 bytes changes nothing. A file that cannot be
// opened goes to MissingFileHook (kGiveUpName: give up, "": end the program, else the next name),
// or without a hook shows "CRT FILE name NOT FOUND" on row LastRow and ends the program. An I/O
// error on a file that did open is a run-time error stop.
void LoadScreen(std::string name, std::uint8_t page);

/* === Display start-up, settings and restoration === */

// The library's start-up, once, after DetectDisplay: colour map, "SCRN", empty PageTable,
// display state remembered, page 0 bound to the display memory, "VEC" (may install
// RestoreAtExit), black border, no MissingFileHook. Run-time error 203 when the heap is short.
void InitScreenLibrary();
// Stores the display cursor's position (page 0), 1-based, in page 0's SavedCol/SavedRow.
void SaveCursor();
// Puts the cursor at page 0's SavedCol and SavedRow + rowOffset.
void RestoreCursor(std::int16_t rowOffset);
// Places the cursor on the active display page; the low 8 bits of each count, and the 16-bit
// value row:column less 0101h is what the display gets (row 0 lands on 255, off the screen).
void SetCursor(std::uint16_t column, std::uint16_t row);
void SetBorder(std::uint8_t colour);
// Puts back the display state taken at start (mode, active page, cursor shape and position,
// console attribute) and the border colour of "VEC"; console output goes through the BIOS.
void RestoreDisplayState();
// The exit handler "VEC" with SAVE installs: puts the previous handler back at the head of the
// exit chain, restores the display state, then the user's screen and cursor (one row up).
// Runs once; does nothing when it was not installed.
void RestoreAtExit();

// Puts all library state back to its start values (for tests).
void ResetScreenState();

}  // namespace screen
