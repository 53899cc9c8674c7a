// The emulated PC, the ground the programs stand on: its state, held once for every back end in
// the block MachineState, and the operations on it (display memory, video mode, display pages and
// cursors, cursor shape, border, the keyboard's shift flags and Insert toggle, console attribute,
// heap), its code page, palette and key tables, and the back-end contract a device supplies. It
// names no operating system: platform.h adds the system's services and the program's end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/* === Start-up === */

// How the display reaches the user.
enum class Showing : std::uint8_t {
  // As a screen: the terminal's cells, the page's canvas.
  kScreen,
  // As plain text, for a screen reader, a braille display or a dumb terminal: at every key
  // wait the display's text (ScreenText) and a prompt line on standard output, and one line of
  // standard input is the key press; delays show nothing and do not wait. No terminal needed.
  kText,
};
// The command-line option of a program that offers Showing::kText; the terminal back end's
// refusals point to it.
constexpr char kTextOption[] = "--text";

// Brings the platform up: the back end's start (StartBackEnd), then the console layer's
// start-up: a video mode other than the text modes 0-3 and 7 becomes mode 3, and the console
// text attribute becomes the attribute under the cursor with kBlinkBit cleared. Call once,
// first.
void StartPlatform(Showing showing = Showing::kScreen);

/* === Display: the video service and the cell memory === */

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr std::size_t kScreenBytes = 2 * kScreenCols * kScreenRows;  // character, attribute
constexpr std::size_t kDisplayMemoryBytes = 4096;  // one display page of cell memory
constexpr int kDisplayPages = 8;                   // the BIOS keeps a cursor for each page
constexpr std::uint8_t kColourMode = 3;            // 80x25 colour text
constexpr std::uint8_t kMonochromeMode = 7;        // 80x25 monochrome text
constexpr std::uint8_t kBlankCharacter = ' ';      // what a blanked display holds
constexpr std::uint8_t kBlankAttribute = 7;
constexpr std::uint8_t kBlinkBit = 0x80;         // of an attribute: the cell blinks
constexpr std::uint8_t kCursorHiddenBit = 0x20;  // in the cursor's start line: no cursor
// The underline cursor's scan lines: the colour display's (the shape at power-on), the
// monochrome display's.
constexpr std::uint8_t kColourCursorStart = 6;
constexpr std::uint8_t kColourCursorEnd = 7;
constexpr std::uint8_t kMonochromeCursorStart = 12;
constexpr std::uint8_t kMonochromeCursorEnd = 13;

// How a back end shows the display's colours and blinking: the VGA palette, PC colour order
// 0-15, as 0xRRGGBB; cells whose attribute has kBlinkBit set show their glyph for one half
// period and not for the next (2 Hz).
extern const std::array<std::uint32_t, 16> kVgaPalette;
constexpr int kBlinkHalfPeriodMs = 250;

// How a monochrome display shows an attribute (blinking aside): colours 00h hide the text, 70h
// reverse it, foreground 1 underlines it, bit 3 brightens it; the other colours are normal text.
struct MonochromeLook {
  bool Hidden = false;
  bool Reverse = false;
  bool Underline = false;
  bool Bright = false;
};
constexpr MonochromeLook MonochromeLookOf(std::uint8_t attribute) {
  MonochromeLook look;
  const std::uint8_t colours = attribute & 0x77;
  look.Hidden = colours == 0x00;
  look.Reverse = colours == 0x70;
  if (!look.Hidden && !look.Reverse) {
    look.Underline = (attribute & 0x07) == 0x01;
    look.Bright = (attribute & 0x08) != 0;
  }
  return look;
}

// The display's cell memory: kDisplayMemoryBytes bytes, aligned to 16, whose first 4000 bytes
// are the 80x25 cells (row-major; character byte of code page 437, then attribute byte).
// Bytes 4000 and up are not shown. Whatever is written here is on the display; the back end
// shows it whenever the program waits or ends.
unsigned char* DisplayMemory();

// The byte offset, in 80x25 cells laid out as the display memory's, of the character of the
// cell at column 0-79, row 0-24; its attribute is the byte after it.
constexpr std::size_t CellOffset(int column, int row) {
  return (static_cast<std::size_t>(row) * kScreenCols + static_cast<std::size_t>(column)) * 2;
}
// Writes the character and attribute of a cell (column 0-79, row 0-24) of such cells.
constexpr void PutCell(unsigned char* cells, int column, int row, std::uint8_t character,
                       std::uint8_t attribute) {
  cells[CellOffset(column, row)] = character;
  cells[CellOffset(column, row) + 1] = attribute;
}

// Video mode: 3 (80x25 colour text) or 7 (80x25 monochrome text); 0-2 are text modes too and
// are shown in colour.
std::uint8_t GetVideoMode();
// Sets the video mode (one that is not a text mode 0-3 or 7 becomes mode 3); like the BIOS,
// this blanks the display (space, attribute 7), selects page 0 and homes every page's cursor.
// The cursor shape stays.
void SetVideoMode(std::uint8_t mode);

// Display pages are 0-7: every operation that names a page takes its number modulo 8, so page
// 8 is page 0. Only page 0 is ever shown, and only page 0 has cell memory.
// Active display page 0-7 and its selection.
std::uint8_t GetActivePage();
void SelectActivePage(std::uint8_t page);
// Cursor position of a display page, 0-based as the BIOS counts (column 0-79, row 0-24; other
// values place the cursor off the visible screen).
void GetCursorPosition(std::uint8_t page, std::uint8_t& column, std::uint8_t& row);
void SetCursorPosition(std::uint8_t page, std::uint8_t column, std::uint8_t row);
// Cursor shape as scan lines. A start line with kCursorHiddenBit set hides the cursor.
void GetCursorShape(std::uint8_t& startLine, std::uint8_t& endLine);
void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine);
// Character and attribute of the cell under the cursor of a display page; a blank (space,
// attribute 7) on pages 1-7 and off the screen.
void ReadCellAtCursor(std::uint8_t page, std::uint8_t& character, std::uint8_t& attribute);
// Border (overscan) colour, 0-15 meaningful.
void SetBorderColour(std::uint8_t colour);

/* === Keyboard === */

struct Keystroke {
  std::uint8_t ScanCode;   // PC scan code as the BIOS reports it
  std::uint8_t Character;  // 0 for keys without a character
};

// Waits until a keystroke is available and takes it from the keyboard buffer (the back end's
// ReadKeyPress), the display shown all the while. An Ins press (scan code kScanIns, character
// 0) toggles the Insert bit of the shift flags, as the BIOS does.
Keystroke ReadKeystroke();
// The shift-flags byte (the kShiftFlag bits): the flags the last keystroke taken came with, or
// the keys held now where the back end can tell (ReadHeldShiftFlags), and the Insert bit the
// machine keeps.
std::uint8_t ReadShiftFlags();

// The bits of the shift-flags byte (ReadShiftFlags).
constexpr std::uint8_t kShiftFlagInsert = 0x80;
constexpr std::uint8_t kShiftFlagCapsLock = 0x40;
constexpr std::uint8_t kShiftFlagNumLock = 0x20;
constexpr std::uint8_t kShiftFlagScrollLock = 0x10;
constexpr std::uint8_t kShiftFlagAlt = 0x08;
constexpr std::uint8_t kShiftFlagCtrl = 0x04;
constexpr std::uint8_t kShiftFlagLeftShift = 0x02;
constexpr std::uint8_t kShiftFlagRightShift = 0x01;

// Scan codes and characters the platform itself looks at.
constexpr std::uint8_t kScanEsc = 1;
constexpr std::uint8_t kScanBackspace = 14;
constexpr std::uint8_t kScanTab = 15;
constexpr std::uint8_t kScanEnter = 28;
constexpr std::uint8_t kScanSpace = 57;
constexpr std::uint8_t kScanIns = 82;  // each press toggles kShiftFlagInsert
constexpr std::uint8_t kCharCtrlC = 3;
constexpr std::uint8_t kCharEsc = 27;

// The key of the US keyboard's main block that types a printable ASCII character (0x20-0x7E):
// its scan code, and whether Shift is held for it. False for any other character.
bool UsKeyOf(char32_t character, std::uint8_t& scanCode, bool& shifted);
// The character the key of a printable ASCII character types with Shift held ('a' 'A',
// '1' '!'); the character itself when it is not the unshifted character of a key.
char32_t UsShifted(char32_t character);

/* --- The PC keyboard's keystrokes, for back ends that receive keys as keys --- */

// Modifier bits of a key press (terminals report 1 + these bits as a parameter).
constexpr unsigned kModShift = 1;
constexpr unsigned kModAlt = 2;
constexpr unsigned kModCtrl = 4;
constexpr unsigned kModCapsLock = 64;
constexpr unsigned kModNumLock = 128;

// Keys with a name rather than a character of their own.
enum class NamedKey : std::uint8_t {
  kEsc,
  kEnter,
  kTab,
  kBackspace,
  kUp,
  kDown,
  kLeft,
  kRight,
  kBegin,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kPad0,
  kPad1,
  kPad2,
  kPad3,
  kPad4,
  kPad5,
  kPad6,
  kPad7,
  kPad8,
  kPad9,
  kPadDecimal,
  kPadDivide,
  kPadMultiply,
  kPadMinus,
  kPadPlus,
  kPadEnter,
  kPadEqual,
  kPrintScreen,
};

// A key press as the BIOS reports it: the keystroke and the shift-flags byte it came with.
struct KeyPress {
  Keystroke Key;
  std::uint8_t ShiftFlags;
};

// The shift-flags byte of the modifier bits (Shift counts as the left Shift key).
std::uint8_t ShiftFlagsOf(unsigned modifiers);
// The keystroke of a named key with the modifiers held. Where a PC keyboard gives nothing for
// a combination through the BIOS, the plain keystroke stands in; Keystroke {0, 0} for a key
// that gives none at all so (PrtSc but with Ctrl).
KeyPress NamedKeyPress(NamedKey key, unsigned modifiers);
// The keystroke of a key that types a character: `typed` is the character it gives, `base` the
// character of the same key without Shift (it chooses the scan code and the Ctrl and Alt
// forms). Keystroke {0, 0} when the character has none in code page 437.
KeyPress TextKeyPress(char32_t typed, char32_t base, unsigned modifiers);
// The keystroke of a character that comes as one ASCII byte, which does not tell how it was
// typed, with the modifiers held besides: a control character (00h-1Fh) is Ctrl with the key
// of the character 40h above it ('@', a letter, '[', '\', ']', '^', '_'), but for Tab (09h),
// Enter (0Dh) and Esc (1Bh), which are keys of their own; a printable character (20h-7Eh) is
// its US key, with Shift held where the key needs it (the PC's reading: Caps Lock cannot be
// told). Keystroke {0, 0} for 7Fh and up.
KeyPress AsciiKeyPress(std::uint8_t byte, unsigned modifiers);

/* === Console === */

// The console layer's text attribute.
std::uint8_t GetConsoleTextAttr();
void SetConsoleTextAttr(std::uint8_t attribute);
// Console text from now on goes through the BIOS, not straight into cell memory.
void UseBiosOutput();

/* === Code page 437 and hex digits === */

// The Unicode code point that shows code page 437 character c (0 and 255 show as a blank).
char32_t GlyphOf(std::uint8_t c);
// The same glyph in UTF-8.
std::string GlyphUtf8(std::uint8_t c);
// The code page 437 character of a code point a user can type (printable ASCII and 80h-FEh);
// false when the code page has none.
bool Cp437Of(char32_t codePoint, std::uint8_t& c);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);
// Reads the UTF-8 character at the front of a text; returns the bytes it takes: 0 when the text
// ends inside it (or is empty), 1 for a byte that starts no character, fewer than its length
// when a byte that cannot continue it breaks it off. valid tells whether they are a character
// (not an overlong form, a surrogate or above 10FFFFh); codePoint is set when they are.
std::size_t DecodeUtf8(std::string_view text, char32_t& codePoint, bool& valid);

// The letters of ASCII by their case.
constexpr bool IsLower(char32_t c) {
  return c >= 'a' && c <= 'z';
}
constexpr bool IsUpper(char32_t c) {
  return c >= 'A' && c <= 'Z';
}

// The text of the 80x25 cells (character, attribute, row-major) as UTF-8, for a screen reader
// or a braille display: one line per row that has any, each code page 437 character as its
// Unicode glyph, frame, shade and block characters (and the backdrop's dot, F9h) left out;
// every run of blanks and left-out characters between two characters kept is one space, none
// at either end of a line. The lines are joined by '\n', with none after the last.
std::string ScreenText(const unsigned char* cells);

// Hex digits, in upper case (index 0-15).
constexpr char kHexDigits[] = "0123456789ABCDEF";
// The value of a hex digit of either case; -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* === Heap === */

// Size of the largest free block of the program's memory, in bytes.
std::size_t LargestFreeBlock();
// A new zero-filled block of that size, aligned to 16, taken from the largest free block;
// nullptr when the heap cannot give it (the caller then stops with run-time error 203).
// Blocks are never given back.
void* AllocateBlock(std::size_t bytes);

/* === The machine's state, for back ends === */

// Everything of the emulated PC that every back end holds alike, in one block. The operations
// above read and change it; a back end reads it to show the display, and sets its starting
// values in StartBackEnd (or its own reset). The program itself uses the operations only.
struct MachineState {
  alignas(16) unsigned char Cells[kDisplayMemoryBytes];  // the display memory (DisplayMemory)
  std::uint8_t VideoMode;                                // a text mode: 0-3 colour, 7 monochrome
  std::uint8_t ActivePage;                    // selected display page 0-7 (page 0 is shown)
  std::uint8_t CursorColumns[kDisplayPages];  // cursor column of each page, 0-based
  std::uint8_t CursorRows[kDisplayPages];     // cursor row of each page, 0-based
  std::uint8_t CursorStartLine;               // cursor shape: first scan line
  std::uint8_t CursorEndLine;                 // cursor shape: last scan line
  std::uint8_t Border;                        // border colour
  std::uint8_t ConsoleAttr;                   // the console layer's text attribute
  bool BiosOutput;                            // console text goes through the BIOS
  std::size_t FreeHeap;                       // the heap's largest free block, in bytes
  std::uint8_t KeyShiftFlags;                 // the last key press's shift flags, Insert clear
  bool InsertOn;                              // the Insert state, toggled by each Ins press
};
extern MachineState Machine;

// Puts the machine to its power-on state: a blank display (space, attribute 7) in mode 3,
// page 0 active, every cursor at 0,0 in the shape of scan lines 6-7, border 0, console
// attribute 7, console output not through the BIOS, 1 GiB of free heap, no shift flags and
// Insert off. Blocks handed out earlier stay allocated, so that state a test left in a module
// never points at freed memory.
void ResetMachineState();
// The cursor as a display draws it: shown unless its start line has kCursorHiddenBit set
// (where it stands is the back end's to judge); tall (a block) when its end line lies more
// than one scan line below its start line, otherwise an underline.
bool CursorShapeShown();
bool CursorShapeTall();

/* === The back-end contract === */

// A back end is a library, linked with platform_common, that defines exactly these functions
// and nothing else of this file: the machine, the exit chain and the files are shared. Its one
// duty beyond them: whatever Machine holds is what the user sees whenever the program waits
// (ReadKeyPress, Delay) and when it ends (FinishProgram); the display is kept shown while the
// program waits (cells whose attribute has kBlinkBit set blink at 2 Hz there). A back end keeps
// no state of the PC's own (the machine keeps it, the keyboard's Insert toggle and last shift
// flags included) and no rule of it: it hands over what its device gives.

// Takes the device the program runs on and gives the machine its starting state: it calls
// ResetMachineState, then sets what the device decides (VideoMode 7 for a display without
// colour; FreeHeap for a heap of another size). Ends the program with a message when the
// device cannot be used. StartPlatform calls it first, once. (The memory back end gives the
// machine its state in ResetMemoryPlatform, which a test calls before StartPlatform.) Showing
// is the program's choice: the terminal back end has both ways; the others show their display
// as they always do (the web page gives its screen reader the display's text anyway).
void StartBackEnd(Showing showing);

// The back end's part of a program's usage text: what it draws the display on, in a user's
// words ("terminal", "console window"), and the keys of its own that end or stop the program,
// each a line such as "  Ctrl-C            end the program at once\n" (those the device has).
struct BackEndUsage {
  const char* Device;
  const char* Keys;
};
BackEndUsage UsageOfBackEnd();

// Waits until a key press is available and takes it from the keyboard buffer, the display
// shown all the while: the keystroke and the shift flags it came with as the device tells them
// (the Insert bit there is ignored; ReadKeystroke does the rest). When input has ended, so that
// no key press can ever come, it does not return: it ends the program with EndProgram (the
// terminal with exit code 1, its plain text with 0, a way out there) or, on the memory back
// end, throws KeysExhausted. A back end whose keys cannot end (the web page's) simply waits.
KeyPress ReadKeyPress();
// The shift and lock keys as they are held now, for a device that can tell at any moment (the
// Linux console): sets flags and returns true. False leaves flags alone: the last key press's
// flags stand (every back end but the terminal on the Linux console).
bool ReadHeldShiftFlags(std::uint8_t& flags);

// Waits the given number of milliseconds, the display shown all the while (Delay(0) shows it).
void Delay(unsigned milliseconds);
// Sounds the bell.
void SoundBell();

// The value of an environment variable; empty when it is absent.
std::string GetEnvironment(const char* name);
// Full path of the running program.
std::string ProgramPath();

// The back end's own end, after the exit chain: shows the display a last time, gives the
// device back and ends the process with the exit code through EndProcess (the memory back end
// throws ProgramEnded instead, memory/memory.h).
[[noreturn]] void FinishProgram(int exitCode);

}  // namespace platform
