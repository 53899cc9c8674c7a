// The keyboard unit: turns (scan code, character) pairs into one-byte key codes, keeps the last
// key and the shift state, and handles the cursor shape and the colour/monochrome flag.
#include "keyboard/keyboard.h"

#include "platform/platform.h"

namespace keyboard {

std::uint8_t LastKeyCode = kNoKey;  // code of the last ReadKeyCode
std::uint8_t LastScanCode = 0;      // scan code of the last key
std::uint8_t LastChar = 0;          // character of the last key
bool ExtendedKey = false;           // the last key had no character
ShiftStateRecord ShiftState = {};   // shift and lock keys as last sampled
bool ColourDisplay = true;          // false once DetectDisplay has seen mode 7

namespace {

// Keys without a character: runs of scan codes, each up to and including its last scan code,
// whose code is the scan code plus an offset. kNoCode marks runs that give no code.
constexpr int kNoCode = 1000;
struct ScanRun {
  std::uint8_t LastScan;
  int Offset;
};
constexpr ScanRun kScanRuns[] = {
    {14, kNoCode},   // 0-14: nothing (scan 0 is what Ctrl-Break leaves)
    {25, 65},        // 15 Shift-Tab, 16-25 Alt-Q ... Alt-P -> 80-90
    {38, 61},        // 30-38 Alt-A ... Alt-L -> 91-99 (26-29 -> 87-90)
    {50, 56},        // 44-50 Alt-Z ... Alt-M -> 100-106 (39-43 -> 95-99)
    {58, kNoCode},   // 51-58: nothing
    {68, -58},       // F1-F10 -> 1-10
    {76, -60},       // 71 Home, Up, PgUp, keypad minus, Left, keypad centre -> 11-16
    {140, -61},      // 77 Right ... Alt-F12 -> 16-79
    {255, kNoCode},  // 141-255: nothing
};

// Characters whose code depends on the key that gave them.
struct KeyChoice {
  std::uint8_t Character;
  std::uint8_t ScanCode;
  std::uint8_t CodeFromThatKey;
  std::uint8_t CodeOtherwise;
};
constexpr KeyChoice kKeyChoices[] = {
    {8, 14, kBackspace, kCtrlA + 7},      // the Backspace key, else Ctrl-H
    {9, 15, kTab, kCtrlA + 8},            // the Tab key, else Ctrl-I
    {10, 36, kCtrlA + 9, kCtrlEnter},     // Ctrl-J, else Ctrl-Enter
    {13, 50, kCtrlA + 12, kEnter},        // Ctrl-M, else Enter (main block or keypad)
    {'.', 83, kNumericChar, kOtherChar},  // the keypad's Del/. key, else the main block's '.'
};

// The other characters, by runs of character values. A counting run gives its code to its first
// character and one more to each next one.
struct CharRun {
  std::uint8_t First;
  std::uint8_t Last;
  std::uint8_t Code;
  bool Counting;
};
constexpr CharRun kCharRuns[] = {
    {1, 26, kCtrlA, true},              // Ctrl-A ... Ctrl-Z -> 107-132
    {27, 27, kEsc, false},              // Esc, also Ctrl-[
    {28, 31, kCtrlBackslash, true},     // Ctrl-\, Ctrl-], Ctrl-^, Ctrl-_ -> 134-137
    {32, 32, kSpace, false},            // space
    {33, 46, kOtherChar, false},        // ! " # $ % & ' ( ) * , ('+', '-' and '.' go above)
    {47, 47, kSlash, false},            // '/'
    {48, 57, kNumericChar, false},      // digits
    {58, 91, kOtherChar, false},        // : ; < = > ? @ A-Z [
    {92, 92, kBackslash, false},        // '\'
    {93, 126, kOtherChar, false},       // ] ^ _ ` a-z { | } ~
    {127, 127, kCtrlBackspace, false},  // Ctrl-Backspace
    {128, 255, kOtherChar, false},      // the upper half of code page 437
};

// The gray '+' and '-' keys as cursor-pad keys; every other '+' or '-' is a numeric character.
struct PadKey {
  std::uint8_t ScanCode;
  std::uint8_t Code;
};
constexpr PadKey kPadKeys[] = {
    {78, kPadPlus},   // keypad plus
    {74, kPadMinus},  // keypad minus
};

// '+' and '-': cursor-pad keys when Shift and Num Lock agree, numeric characters otherwise.
std::uint8_t TranslatePlusMinus(std::uint8_t scanCode) {
  ReadShiftState();
  bool shifted = ShiftState.LeftShiftDown || ShiftState.RightShiftDown;
  if (shifted != ShiftState.NumLockOn) return kNumericChar;
  for (const PadKey& pad : kPadKeys) {
    if (pad.ScanCode == scanCode) return pad.Code;
  }
  return kNumericChar;
}

std::uint8_t TranslateExtended(std::uint8_t scanCode) {
  for (const ScanRun& run : kScanRuns) {
    if (scanCode <= run.LastScan) {
      if (run.Offset == kNoCode) return kNoKey;
      return static_cast<std::uint8_t>(scanCode + run.Offset);
    }
  }
  return kNoKey;
}

}  // namespace

/* === Keys === */

std::uint8_t TranslateKey(std::uint8_t scanCode, std::uint8_t character) {
  if (character == 0) return TranslateExtended(scanCode);
  for (const KeyChoice& choice : kKeyChoices) {
    if (choice.Character == character) {
      return scanCode == choice.ScanCode ? choice.CodeFromThatKey : choice.CodeOtherwise;
    }
  }
  if (character == '+' || character == '-') return TranslatePlusMinus(scanCode);
  for (const CharRun& run : kCharRuns) {
    if (character >= run.First && character <= run.Last) {
      return run.Counting ? static_cast<std::uint8_t>(run.Code + (character - run.First))
                          : run.Code;
    }
  }
  return kNoKey;
}

void ReadShiftState() {
  std::uint8_t flags = platform::ReadShiftFlags();
  auto held = [flags](std::uint8_t bit) { return (flags & bit) != 0; };
  ShiftState = {held(platform::kShiftFlagInsert),    held(platform::kShiftFlagCapsLock),
                held(platform::kShiftFlagNumLock),   held(platform::kShiftFlagScrollLock),
                held(platform::kShiftFlagAlt),       held(platform::kShiftFlagCtrl),
                held(platform::kShiftFlagLeftShift), held(platform::kShiftFlagRightShift)};
}

std::uint8_t ReadKeyCode() {
  ReadShiftState();  // sampled before the wait
  ExtendedKey = false;
  platform::Keystroke key = platform::ReadKeystroke();
  LastScanCode = key.ScanCode;
  LastChar = key.Character;
  if (key.Character == 0) ExtendedKey = true;
  LastKeyCode = TranslateKey(key.ScanCode, key.Character);
  return LastKeyCode;
}

/* === Cursor and display === */

void DetectDisplay() {
  ColourDisplay = platform::GetVideoMode() != platform::kMonochromeMode;
}

void HideCursor() {
  platform::SetCursorShape(platform::kCursorHiddenBit, platform::kCursorHiddenBit);
}

void ShowCursor() {
  if (ColourDisplay) {
    platform::SetCursorShape(platform::kColourCursorStart, platform::kColourCursorEnd);
  } else {
    platform::SetCursorShape(platform::kMonochromeCursorStart, platform::kMonochromeCursorEnd);
  }
}

void StartKeyboard() {
  DetectDisplay();
}

void ResetKeyboardState() {
  LastKeyCode = kNoKey;
  LastScanCode = 0;
  LastChar = 0;
  ExtendedKey = false;
  ShiftState = {};
  ColourDisplay = true;
}

}  // namespace keyboard
