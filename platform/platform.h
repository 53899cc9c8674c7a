// The platform layer: the PC services the tour stands on (display, keyboard, console,
// environment, files, heap, program end), made from Linux. Nothing outside platform/ includes a
// system header; everything the other modules need from the machine is declared here.
//
// Two back ends implement the operations marked [back end], chosen when a program is linked:
// platform_terminal (a real Linux terminal) and platform_memory (tests; see memory.h).
// platform_common implements the rest and is linked with either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

/* === Start-up === */

// [back end] Brings the platform up: the console layer's start-up. A video mode other than
// 0-3 and 7 becomes mode 3, and the console text attribute becomes the attribute under the
// cursor with bit 7 cleared. The terminal back end also takes over the terminal here (and ends
// the program with a message when there is no usable terminal). Call once, first.
void StartPlatform();

/* === Display: the video service and the cell memory === */

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr std::size_t kScreenBytes = 4000;       // 2000 cells of character, attribute
constexpr std::size_t kDisplayMemoryBytes = 4096;  // one display page of cell memory

// [back end] The display's cell memory: kDisplayMemoryBytes bytes, aligned to 16, whose first
// 4000 bytes are the 80x25 cells (row-major; character byte of code page 437, then attribute
// byte). Bytes 4000 and up are not shown. Whatever is written here is on the display; the
// terminal back end brings the terminal up to date whenever the program waits or ends.
unsigned char* DisplayMemory();

// [back end] Video mode: 3 (80x25 colour text) or 7 (80x25 monochrome text).
std::uint8_t GetVideoMode();
// [back end] Sets the video mode; like the BIOS, this blanks the display (space, attribute 7)
// and homes the cursor.
void SetVideoMode(std::uint8_t mode);
// [back end] Active display page 0-7 and its selection (only page 0 is ever shown here).
std::uint8_t GetActivePage();
void SelectActivePage(std::uint8_t page);

// [back end] Cursor position of a display page, 0-based as the BIOS counts (column 0-79,
// row 0-24; other values place the cursor off the visible screen).
void GetCursorPosition(std::uint8_t page, std::uint8_t& column, std::uint8_t& row);
void SetCursorPosition(std::uint8_t page, std::uint8_t column, std::uint8_t row);
// [back end] Cursor shape as scan lines. A start line with bit 5 set hides the cursor.
void GetCursorShape(std::uint8_t& startLine, std::uint8_t& endLine);
void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine);
// [back end] Character and attribute of the cell under the cursor of a display page.
void ReadCellAtCursor(std::uint8_t page, std::uint8_t& character, std::uint8_t& attribute);
// [back end] Border (overscan) colour, 0-15 meaningful.
void SetBorderColour(std::uint8_t colour);

/* === Keyboard === */

struct Keystroke {
  std::uint8_t scanCode;   // PC scan code as the BIOS reports it
  std::uint8_t character;  // 0 for keys without a character
};

// [back end] Waits until a keystroke is available and takes it from the keyboard buffer.
Keystroke ReadKeystroke();
// [back end] The shift-flags byte: bit 7 Insert, 6 Caps Lock, 5 Num Lock, 4 Scroll Lock,
// 3 Alt, 2 Ctrl, 1 left Shift, 0 right Shift.
std::uint8_t ReadShiftFlags();

/* === Console === */

// [back end] The console layer's text attribute.
std::uint8_t GetConsoleTextAttr();
void SetConsoleTextAttr(std::uint8_t attribute);
// [back end] Console text from now on goes through the BIOS, not straight into cell memory.
void UseBiosOutput();
// [back end] Sounds the bell: character 7 on standard output.
void SoundBell();
// [back end] Waits the given number of milliseconds.
void Delay(unsigned milliseconds);

/* === Environment === */

// [back end] The value of an environment variable; empty when it is absent.
std::string GetEnvironment(const char* name);

/* === Code page 437 (common) === */

// The Unicode code point that shows code page 437 character c (0 and 255 show as a blank).
char32_t GlyphOf(std::uint8_t c);
// The same glyph in UTF-8.
std::string GlyphUtf8(std::uint8_t c);
// The code page 437 character of a code point a user can type (printable ASCII and 80h-FEh);
// false when the code page has none.
bool Cp437Of(char32_t codePoint, std::uint8_t& c);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

/* === Files (common) === */

// True when a file of that name exists and is not a directory.
bool FileExists(const std::string& path);
// [back end] Full path of the running program (the terminal back end reads /proc/self/exe).
std::string ProgramPath();
// Full path of the current directory, without a trailing '/' (except for the root, "/").
std::string CurrentDirectory();
// Everything of a path up to and including its last '/'; empty when it has none.
std::string DirectoryPart(const std::string& path);
// The folder the installed programs keep their data files in, ending in '/'.
std::string InstalledDataDirectory();

// A file opened for reading bytes; -1 is no file.
using FileHandle = int;
// Opens a file for reading; -1 when it cannot be opened (missing, a directory, refused).
FileHandle OpenForReading(const std::string& path);
// Size in bytes of an open file; false on an I/O error.
bool GetFileSize(FileHandle file, std::uint64_t& size);
// Reads exactly count bytes from the current position; false on an I/O error or a short read.
bool ReadBytes(FileHandle file, void* buffer, std::size_t count);
// Closes the file; false on an I/O error.
bool CloseFile(FileHandle file);

/* === Heap === */

// [back end] Size of the largest free block of the program's memory, in bytes.
std::size_t LargestFreeBlock();
// [back end] A new zero-filled block of that size, aligned to 16; nullptr when the heap cannot
// give it (the caller then stops with run-time error 203).
void* AllocateBlock(std::size_t bytes);

/* === Program end (common) === */

// The exit chain: a single head that each handler may replace, keeping the old head to put
// back when it runs (the handler a program installs last runs first).
using ExitHandler = void (*)();
ExitHandler GetExitHandler();
void SetExitHandler(ExitHandler handler);
// Empties the exit chain and forgets an end in progress (the memory back end's reset calls it).
void ResetExitChain();

// Ends the program with the exit code: runs the exit chain (each handler is taken off the head
// before it is called, until the head is empty), then the back end's own end. Called again from
// a handler, it carries on with the rest of the chain; no handler runs twice in one end.
[[noreturn]] void EndProgram(int exitCode);
// A run-time error stop: one line on standard error ("ordtour: run-time error N: what"), then
// EndProgram with exit code N.
[[noreturn]] void RunTimeError(int errorCode, const std::string& what);

// [back end] The back end's own end, after the exit chain: the terminal back end restores the
// terminal and exits; the memory back end throws ProgramEnded (memory.h).
[[noreturn]] void FinishProgram(int exitCode);

}  // namespace platform
