// The keyboard unit: one-byte key codes for every key press, the shift state, the text cursor's
// shape and the colour/monochrome display flag.
#pragma once

#include <cstdint>

namespace keyboard {

/* === Key codes === */

// The 148 key codes (0-147) that ReadKeyCode returns. Ranges are named by their first code.
enum KeyCode : std::uint8_t {
  kNoKey = 0,
  kF1 = 1,  // F1-F10: 1-10
  kHome = 11,
  kUp = 12,
  kPgUp = 13,
  kPadMinus = 14,  // keypad minus as a cursor-pad key
  kLeft = 15,
  kRight = 16,    // also keypad centre without a character
  kPadPlus = 17,  // keypad plus as a cursor-pad key
  kEnd = 18,
  kDown = 19,
  kPgDn = 20,
  kIns = 21,
  kDel = 22,
  kShiftF1 = 23,  // Shift-F1-F10: 23-32
  kCtrlF1 = 33,   // Ctrl-F1-F10: 33-42
  kAltF1 = 43,    // Alt-F1-F10: 43-52
  kCtrlPrtSc = 53,
  kCtrlLeft = 54,
  kCtrlRight = 55,
  kCtrlEnd = 56,
  kCtrlPgDn = 57,
  kCtrlHome = 58,
  kAlt1 = 59,  // Alt-1 ... Alt-9, Alt-0: 59-68
  kAltMinus = 69,
  kAltEquals = 70,
  kCtrlPgUp = 71,
  kF11 = 72,
  kF12 = 73,
  kShiftF11 = 74,
  kShiftF12 = 75,
  kCtrlF11 = 76,
  kCtrlF12 = 77,
  kAltF11 = 78,
  kAltF12 = 79,
  kShiftTab = 80,
  kAltQ = 81,    // Alt-Q ... Alt-P: 81-90
  kAltA = 91,    // Alt-A ... Alt-L: 91-99
  kAltZ = 100,   // Alt-Z ... Alt-M: 100-106
  kCtrlA = 107,  // Ctrl-A ... Ctrl-Z: 107-132
  kEsc = 133,
  kCtrlBackslash = 134,
  kCtrlRightBracket = 135,
  kCtrlCaret = 136,
  kCtrlUnderscore = 137,
  kSpace = 138,
  kBackspace = 139,
  kCtrlBackspace = 140,
  kTab = 141,
  kEnter = 142,
  kOtherChar = 143,    // letters, punctuation, characters 128-255
  kNumericChar = 144,  // digits; '+'/'-' under the Num Lock rule; keypad '.'
  kCtrlEnter = 145,
  kSlash = 146,
  kBackslash = 147,
};

/* === Unit state (one instance, global) === */

struct ShiftStateRecord {
  bool InsertOn;        // bit 7
  bool CapsLockOn;      // bit 6
  bool NumLockOn;       // bit 5
  bool ScrollLockOn;    // bit 4
  bool AltDown;         // bit 3
  bool CtrlDown;        // bit 2
  bool LeftShiftDown;   // bit 1
  bool RightShiftDown;  // bit 0
};

extern std::uint8_t LastKeyCode;     // code of the last ReadKeyCode; callers may store one here
extern std::uint8_t LastScanCode;    // scan code of the last key
extern std::uint8_t LastChar;        // character of the last key; 0 for keys without one
extern bool ExtendedKey;             // true when LastChar is 0
extern ShiftStateRecord ShiftState;  // shift and lock keys as last sampled
extern bool ColourDisplay;           // true unless the display was in mode 7 at start

/* === Keys === */

// Waits for one key press and returns its code (also stored in LastKeyCode).
std::uint8_t ReadKeyCode();
// The key code of a (scan code, character) pair; for '+' and '-' refreshes ShiftState first.
std::uint8_t TranslateKey(std::uint8_t scanCode, std::uint8_t character);
// Sets ShiftState from the platform's shift-flags byte.
void ReadShiftState();

/* === Cursor and display === */

// Sets ColourDisplay from the video mode (mode 7 is monochrome).
void DetectDisplay();
// Makes the text cursor invisible.
void HideCursor();
// Gives the cursor the standard shape: lines 6-7 on colour, 12-13 on monochrome.
void ShowCursor();

// The unit's start-up: DetectDisplay.
void StartKeyboard();
// Puts all unit state back to its start values (for tests).
void ResetKeyboardState();

}  // namespace keyboard
