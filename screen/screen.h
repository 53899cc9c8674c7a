// The text-screen library: screen pages (page 0 is the display), styled text, the colour map
// for monochrome displays, frames and boxes, rectangle fills and block copies, screen image
// files, and the display's start-up, settings and restoration.
//
// Positions are 1-based (columns 1-80, rows 1-25). Every operation that names a page first
// checks it (CheckPage) and does nothing else when it is not allocated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/* === Pages === */

constexpr int kPageCount = 18;  // PageTable entries 0-17; 0 is the display
constexpr std::uint16_t kFreshCursorField = 3338;  // SavedCol/SavedRow of a new page (0D0Ah)

// One screen page record, 4065 bytes.
struct ScreenPage {
  std::uint8_t Cells[4000];  // row-major; character byte then attribute byte
  std::uint16_t SavedCol;    // saved cursor column, 1-based
  std::uint16_t SavedRow;    // saved cursor row, 1-based
  std::uint8_t Spare[61];    // zero in a fresh page, no meaning
};

/* === Library state (one instance, global) === */

extern ScreenPage* PageTable[kPageCount];  // nullptr: not allocated
extern std::uint8_t ColourMap[256];         // attribute translation for monochrome displays
extern std::uint8_t LastCol;  // continuation column of the text writers
extern std::uint8_t LastRow;  // continuation row of the text writers

using MissingFileProc = void (*)();
extern MissingFileProc MissingFileHook;  // called when a screen image file cannot be opened
extern std::string HookName;  // file name to the hook, the hook's answer back
extern std::string ScreenFileDir;  // from "SCRN": searched first; empty or ending in '/'

/* === Pages and colours === */

// True when the page is allocated; otherwise shows the error box, beeps, waits for a key.
bool CheckPage(std::uint8_t page);
// Copies cells (and, to or from page 0, the saved cursor fields) from source to destination.
void CopyPage(std::uint8_t source, std::uint8_t destination);
// All cells of the page become character 0, attribute 0.
void ClearPage(std::uint8_t page);
// Allocates pages 1 to n (0-17), zero-filled; ends the program when memory runs short.
void AllocatePages(std::uint8_t n);
void InitColourMap();
// Replaces a non-zero attribute by its ColourMap entry.
void MapColour(std::uint8_t& attribute);
// Passes every attribute of the page through ColourMap.
void RemapPage(std::uint8_t page);

/* === Text === */

// Styled text: bytes 0-15 set the attribute, 18 breaks the line, '~' shows as an apostrophe.
// Column above 80 centres; column 0 / row 0 continue at LastCol / LastRow.
void WriteStyled(std::uint8_t column, std::uint8_t row, std::uint8_t page, std::string_view text);
// Plain text in one attribute, cut at column 80.
void WriteText(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, std::uint8_t page,
               std::string_view text);
// A number's decimal form, like WriteText.
void WriteNumber(std::uint8_t column, std::uint8_t row, std::uint8_t attribute,
                 std::uint8_t page, std::int32_t value);

/* === Frames and boxes === */

// "D", "S", "T" name a ready-made set; one other character makes a frame with doubled sides;
// 0 or 2-8 characters replace the frame characters from the first on.
void SetFrame(std::string_view text);
// The outline of a rectangle in the current frame set and one attribute.
void DrawBox(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
             std::uint8_t page, std::uint8_t attribute);

/* === Fills and block copies === */

void ClearBlock(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                std::uint8_t page);
void ClearRow(std::uint8_t row);
void FillBlock(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
               std::uint8_t page, std::uint8_t attribute, std::uint8_t character);
// Like FillBlock, but only cells whose character is 0, 32 or 255.
void FillBlanks(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                std::uint8_t page, std::uint8_t attribute, std::uint8_t character);
void SetBlockAttr(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                  std::uint8_t page, std::uint8_t attribute);
void CopyBlock(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
               std::uint8_t destLeft, std::uint8_t destTop, std::uint8_t sourcePage,
               std::uint8_t destPage);

/* === Screen image files === */

// Replaces a bare name by the first of: ScreenFileDir + name, the program's directory + name,
// the directory above the current one + name, and (installed builds) the data folder + name.
void FindScreenFile(std::string& name);
// Loads the first 4000 bytes of a screen image file into the page's cells.
void LoadScreen(std::string name, std::uint8_t page);

/* === Display start-up, settings and restoration === */

// The library's start-up: colour map, "SCRN", empty PageTable, display state, page 0, "VEC",
// black border, no MissingFileHook.
void InitScreenLibrary();
void SaveCursor();
void RestoreCursor(std::int16_t rowOffset);
void SetCursor(std::uint16_t column, std::uint16_t row);
void SetBorder(std::uint8_t colour);
void RestoreDisplayState();
void RestoreAtExit();

// Puts all library state back to its start values (for tests).
void ResetScreenState();
