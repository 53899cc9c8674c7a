// The pure parts of the terminal back end: turning display cells into terminal output and
// terminal input into PC keystrokes, and the same in plain text (lines out, lines in). No I/O
// happens here (bytes in, bytes out), so all can be tested without a terminal; terminal.cpp
// does the reading and writing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/text_display.h"  // the plain text, shared with the Windows console
#include "platform/platform.h"

namespace platform::terminal {

// What the terminal back end calls its device, in its notices and its usage.
constexpr char kDeviceName[] = "terminal";

/* === Frames: what the terminal is to show === */

// How colours reach the terminal, best first. kMonochrome shows attributes as a monochrome
// display does (normal, bright, underline, reverse, hidden) with no colour at all.
enum class ColourTier : std::uint8_t { kTrueColour, k256, k16, kMonochrome };

struct TerminalLook {
  ColourTier Tier = ColourTier::kTrueColour;
  bool BrightBackgrounds = true;  // SGR 100-107 give bright backgrounds (not on the Linux console)
  int Columns = 80;               // terminal size in cells
  int Rows = 25;
};

struct Frame {
  std::array<std::uint8_t, kScreenBytes> Cells{};  // character, attribute, row-major
  bool BlinkVisible = true;  // the half-period in which blinking cells show their glyph
  bool CursorVisible = false;
  std::uint8_t CursorColumn = 0;  // 0-based; off the 80x25 display hides the cursor
  std::uint8_t CursorRow = 0;
  bool CursorBlock = false;  // a tall cursor shape; the standard shapes are an underline
  std::uint8_t Border = 0;   // colour of the area around the display, 0-15
};

// The whole update that brings a terminal showing `previous` (nullptr: unknown contents, so
// everything is drawn, the border area included) to `next`, inside synchronized output. Only
// the cells whose look changed are sent; the result is empty when nothing changed. The look
// must be at least 80x25.
std::string BuildUpdate(const Frame& next, const Frame* previous, const TerminalLook& look);

// The notice shown in place of the display while the terminal is smaller than 80x25.
std::string BuildSizeNotice(const TerminalLook& look);

/* === Keyboard input === */

struct KeyEvent {
  enum Kind : std::uint8_t {
    kKey,               // a keystroke: Key and ShiftFlags are set
    kKittyFlags,        // the terminal answered the kitty keyboard protocol query
    kTerminalType,      // the terminal answered the secondary device attributes query
    kDeviceAttributes,  // the terminal answered the device attributes query
  };
  Kind Kind = kKey;
  Keystroke Key{};
  std::uint8_t ShiftFlags = 0;     // the shift-flags byte the key was pressed with
  bool LocksKnown = false;         // the Caps Lock and Num Lock bits are the terminal's word
  std::uint32_t TerminalType = 0;  // kTerminalType: the answer's first number, its type
};

// Decodes keystrokes from the front of the input and returns how many bytes were used. A
// sequence that may still be incomplete is left in place unless atEnd (no more bytes are
// coming soon), when a lone Esc becomes the Esc key and a cut-off sequence is dropped.
// Sequences that are not understood are dropped whole; keys with no PC keystroke (a lone
// modifier, key releases, F13 and up) give none.
std::size_t DecodeInput(std::string_view input, bool atEnd, std::vector<KeyEvent>& events);

// True when the input begins with a sequence only a terminal's answer has (a private leader
// after CSI), cut off or whole: such bytes never start a key.
bool BeginsAnswer(std::string_view input);

}  // namespace platform::terminal
