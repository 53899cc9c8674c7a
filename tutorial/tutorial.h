// The tour of the sort program ORD: twenty screens built off-screen on pages 1-8 and shown one
// after another, with a page break between them, an animated title and an animated close.
//
// Page roles: 0 the display; 1 the title's work page, then the template-editor picture;
// 2 the key summary loaded from "TAVO.065"; 3 and 4 the two review screens; 5 the dotted
// backdrop; 6 the drawing page of the next screen; 7 the finished title picture; 8 the user's
// screen as found at start-up.
#pragma once

#include <cstdint>

namespace tutorial {

/* === Pages and timing === */

constexpr std::uint8_t kTitlePage = 1;      // title work page, later the template-editor picture
constexpr std::uint8_t kSummaryPage = 2;    // key summary from the screen image file
constexpr std::uint8_t kProcedurePage = 3;  // first review screen
constexpr std::uint8_t kExamplePage = 4;    // second review screen
constexpr std::uint8_t kDottedPage = 5;     // double frame around a field of small dots
constexpr std::uint8_t kDrawingPage = 6;    // the next screen is built here
constexpr std::uint8_t kPicturePage = 7;    // the complete title picture
constexpr std::uint8_t kUserPage = 8;       // the user's screen and cursor from start-up
constexpr char kKeySummaryFile[] = "TAVO.065";

// The pause after each frame of the title's first four phases, which have no delay of their
// own: long enough for every frame to be seen, short enough that the whole build (59 frames)
// takes little more than a second.
constexpr unsigned kTitleFrameMs = 20;

/* === The tour === */

// The whole program after the units have started: allocates pages 1-8, hides the cursor,
// saves the user's screen, installs SkipMissingScreen, then runs the twenty screens. Never
// returns: it ends the program with exit code 0 by either exit.
[[noreturn]] void RunTour();
// Waits for one key; Esc (133) ends the program at once through LeaveTour, any other key returns.
void PageBreak();
// The missing-file hook: answers screen::kGiveUpName, so a screen image file that cannot be
// opened is skipped silently.
void SkipMissingScreen();
// Puts the user's screen back from page 8, the cursor one row above its saved row and visible,
// and ends the program with exit code 0.
[[noreturn]] void LeaveTour();

/* === Title and welcome (screen 1) === */

// Builds the backdrop on page 5, the emblem panel on page 1, shows it with the maker's notice,
// keeps the picture on pages 1 and 7, and runs the five-phase animation into the title box.
void DrawTitleSequence();
// Builds screen 1 (the welcome box) on page 6 over the display, shows it, turns the notice cyan.
void ShowWelcomeScreen();

/* === Text screens 2, 3 and 9-17 === */

// Builds text screen n (2, 3 or 9-17) on page 6; other numbers draw nothing.
void DrawTextScreen(int screen);

/* === Template demonstration: screens 4-7, 18 and 19 === */

// The template-editor picture: sample lines, example template, tab ruler, heading lines.
void DrawTemplateDemo(std::uint8_t page);
// Arrows under every fifth column on row + 1 and their column numbers on row + 2.
void DrawTabRuler(std::uint8_t page, std::uint8_t row);
// A single-line blue box over rows 13-25 and the full width; leaves frame set "S" current.
void DrawReviewBox(std::uint8_t page);
void WriteEditingProcedure(std::uint8_t page);
void WriteTemplateExample(std::uint8_t page);
// The first review screen: DrawTemplateDemo, DrawReviewBox, WriteEditingProcedure.
void DrawReviewProcedure(std::uint8_t page);
// The second review screen: DrawTemplateDemo, DrawReviewBox, WriteTemplateExample.
void DrawReviewExample(std::uint8_t page);
// Screen 4 (the sample listing), 5 (numbering its fields), 6 (marking fields in the template
// display) and 7 (the input editor), each on page 6; 6 and 7 start from page 1.
void DrawSampleListing();
void DrawFieldNumbering();
void DrawTemplateMarking();
void DrawInputEditor();

/* === Closing: screen 20 and the way out === */

// Builds screen 20 on page 6: the title picture with its band gone and the emblem magenta.
void PrepareClosingScreen();
// Shows screen 20, raises the band, asks for the last key, wipes the user's screen back in
// from the bottom and ends the program through LeaveTour.
[[noreturn]] void RunClosing();

/* === The key summary (built into "TAVO.065" when the program is built) === */

// The summary of the input editor's keys, drawn over the whole page.
void DrawKeySummary(std::uint8_t page);

}  // namespace tutorial
