// The pure parts of the console back end: a console key event to the PC's key press, and the
// cursor's shape to the console's cursor size. No console calls happen here, so that a test can
// run them without a console.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform::console {

// A key event as the console's input record gives it.
struct ConsoleKey {
  bool Down = true;                // a press (false: a release)
  std::uint16_t ScanCode = 0;      // wVirtualScanCode: the PC's scan code of the key
  char16_t Character = 0;          // uChar: the UTF-16 character it typed, 0 for none
  std::uint32_t ControlState = 0;  // dwControlKeyState: the shift and lock keys, ENHANCED_KEY
};

// Which Shift keys are held, as the console's own Shift key events told (the control state says
// only that one is).
struct ShiftKeysHeld {
  bool Left = false;
  bool Right = false;
};

// Follows the Shift keys' own presses and releases.
void FollowShiftKeys(const ConsoleKey& key, ShiftKeysHeld& held);

// The key press a key event stands for; false when it stands for none (a release, a shift or
// lock key alone, a key the PC has no keystroke for). A release of Alt that carries a character
// is the character typed on the keypad with Alt held.
bool KeyPressOf(const ConsoleKey& key, const ShiftKeysHeld& held, KeyPress& press);

// The console's cursor size, in percent of the cell (1-100), of the cursor's scan lines in a
// cell of the video mode's height.
unsigned CursorPercentOf(std::uint8_t startLine, std::uint8_t endLine, std::uint8_t videoMode);
// The cursor's scan lines of a console cursor's size in percent, in a colour mode's cell.
void CursorLinesOf(unsigned percent, std::uint8_t& startLine, std::uint8_t& endLine);

}  // namespace platform::console
