// The console's key events as the PC's key presses: the named keys by the scan code the event
// carries, the character keys with the scan code and character the console gives, their Ctrl
// and Alt forms through the PC's keystroke tables; the shift flags of the control state. Also
// the cursor's shape in the console's terms. Pure: no console calls.
#include <windows.h>

#include <algorithm>

#include "platform/console/console.h"

namespace platform::console {

namespace {

// The keys with a name, by the scan code of their key event. The grey cursor and editing keys
// and the keypad's Enter and '/' share their scan codes with the keypad's and the main block's
// keys, and the event tells them apart by ENHANCED_KEY.
struct NamedScanRow {
  std::uint8_t ScanCode;
  bool Enhanced;
  NamedKey Key;
};

constexpr NamedScanRow kNamedScans[] = {
    {0x01, false, NamedKey::kEsc},         {0x1C, false, NamedKey::kEnter},
    {0x1C, true, NamedKey::kPadEnter},     {0x0F, false, NamedKey::kTab},
    {0x0E, false, NamedKey::kBackspace},   {0x3B, false, NamedKey::kF1},
    {0x3C, false, NamedKey::kF2},          {0x3D, false, NamedKey::kF3},
    {0x3E, false, NamedKey::kF4},          {0x3F, false, NamedKey::kF5},
    {0x40, false, NamedKey::kF6},          {0x41, false, NamedKey::kF7},
    {0x42, false, NamedKey::kF8},          {0x43, false, NamedKey::kF9},
    {0x44, false, NamedKey::kF10},         {0x57, false, NamedKey::kF11},
    {0x58, false, NamedKey::kF12},         {0x48, true, NamedKey::kUp},
    {0x50, true, NamedKey::kDown},         {0x4B, true, NamedKey::kLeft},
    {0x4D, true, NamedKey::kRight},        {0x47, true, NamedKey::kHome},
    {0x4F, true, NamedKey::kEnd},          {0x49, true, NamedKey::kPgUp},
    {0x51, true, NamedKey::kPgDn},         {0x52, true, NamedKey::kIns},
    {0x53, true, NamedKey::kDel},          {0x35, true, NamedKey::kPadDivide},
    {0x37, false, NamedKey::kPadMultiply}, {0x4A, false, NamedKey::kPadMinus},
    {0x4E, false, NamedKey::kPadPlus},     {0x37, true, NamedKey::kPrintScreen},
};

// The keypad's keys that type a digit (or the decimal point) with Num Lock on, and are cursor
// and editing keys without it: the event says which by the character it carries.
struct PadScanRow {
  std::uint8_t ScanCode;
  NamedKey Typing;  // the key as it types its character
  NamedKey Moving;  // the key as it moves
};

constexpr PadScanRow kPadScans[] = {
    {0x47, NamedKey::kPad7, NamedKey::kHome},      {0x48, NamedKey::kPad8, NamedKey::kUp},
    {0x49, NamedKey::kPad9, NamedKey::kPgUp},      {0x4B, NamedKey::kPad4, NamedKey::kLeft},
    {0x4C, NamedKey::kPad5, NamedKey::kBegin},     {0x4D, NamedKey::kPad6, NamedKey::kRight},
    {0x4F, NamedKey::kPad1, NamedKey::kEnd},       {0x50, NamedKey::kPad2, NamedKey::kDown},
    {0x51, NamedKey::kPad3, NamedKey::kPgDn},      {0x52, NamedKey::kPad0, NamedKey::kIns},
    {0x53, NamedKey::kPadDecimal, NamedKey::kDel},
};

// Keys that give no keystroke of their own: Ctrl, the Shift keys, Alt, the lock keys, and the
// Windows and menu keys (enhanced).
constexpr std::uint8_t kLeftShiftScan = 0x2A;
constexpr std::uint8_t kRightShiftScan = 0x36;
constexpr std::uint8_t kAltScan = 0x38;
constexpr std::uint8_t kShiftAndLockScans[] = {
    0x1D, kLeftShiftScan, kRightShiftScan, kAltScan, 0x3A, 0x45, 0x46};
constexpr std::uint8_t kFirstWindowsKeyScan = 0x5B;
constexpr std::uint8_t kLastWindowsKeyScan = 0x5D;

constexpr DWORD kEitherCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD kEitherAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

// The cell's height in scan lines, in which the cursor's lines count: the underline cursor's
// last line is the cell's last.
constexpr unsigned kColourCellLines = kColourCursorEnd + 1;
constexpr unsigned kMonochromeCellLines = kMonochromeCursorEnd + 1;
constexpr std::uint8_t kLineNumberBits = 0x1F;  // of a start or end line: the line itself

bool IsShiftOrLock(const ConsoleKey& key) {
  const bool enhanced = (key.ControlState & ENHANCED_KEY) != 0;
  if (enhanced && key.ScanCode >= kFirstWindowsKeyScan && key.ScanCode <= kLastWindowsKeyScan) {
    return true;
  }
  return std::find(std::begin(kShiftAndLockScans), std::end(kShiftAndLockScans), key.ScanCode) !=
         std::end(kShiftAndLockScans);
}

// True for a press of a keypad digit key with Alt held: a digit of a character's number, which
// the console gives as the character with Alt's release.
bool IsAltNumberDigit(const ConsoleKey& key) {
  if ((key.ControlState & ENHANCED_KEY) || !(key.ControlState & kEitherAlt)) return false;
  return std::any_of(std::begin(kPadScans), std::end(kPadScans),
                     [&](const PadScanRow& row) { return row.ScanCode == key.ScanCode; });
}

// The named key of an event; false for a key that types a character.
bool NamedKeyOf(const ConsoleKey& key, NamedKey& named) {
  const bool enhanced = (key.ControlState & ENHANCED_KEY) != 0;
  for (const NamedScanRow& row : kNamedScans) {
    if (row.ScanCode == key.ScanCode && row.Enhanced == enhanced) {
      named = row.Key;
      return true;
    }
  }
  if (enhanced) return false;
  for (const PadScanRow& row : kPadScans) {
    if (row.ScanCode == key.ScanCode) {
      named = key.Character != 0 ? row.Typing : row.Moving;
      return true;
    }
  }
  return false;
}

// The character the key of a scan code types without Shift on the US keyboard; 0 for a key
// of none.
char32_t UsBaseOf(std::uint16_t scanCode) {
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    std::uint8_t scan = 0;
    bool shifted = false;
    if (UsKeyOf(c, scan, shifted) && !shifted && scan == scanCode) return c;
  }
  return 0;
}

unsigned ModifiersOf(DWORD state) {
  unsigned modifiers = 0;
  if (state & SHIFT_PRESSED) modifiers |= kModShift;
  if (state & kEitherCtrl) modifiers |= kModCtrl;
  if (state & kEitherAlt) modifiers |= kModAlt;
  if (state & CAPSLOCK_ON) modifiers |= kModCapsLock;
  if (state & NUMLOCK_ON) modifiers |= kModNumLock;
  return modifiers;
}

// The shift flags of the control state, with the Shift keys held as their own events told
// (the left one where they told nothing).
std::uint8_t ShiftFlagsOfState(DWORD state, const ShiftKeysHeld& held) {
  std::uint8_t flags = ShiftFlagsOf(ModifiersOf(state));
  if (state & SCROLLLOCK_ON) flags |= kShiftFlagScrollLock;
  if (state & SHIFT_PRESSED) {
    flags &= static_cast<std::uint8_t>(~(kShiftFlagLeftShift | kShiftFlagRightShift));
    if (held.Right) flags |= kShiftFlagRightShift;
    if (held.Left || !held.Right) flags |= kShiftFlagLeftShift;
  }
  return flags;
}

char32_t LowerAscii(char32_t c) {
  return IsUpper(c) ? c - 'A' + 'a' : c;
}

// The keystroke of a key that types a character.
Keystroke CharacterKeystroke(const ConsoleKey& key, unsigned modifiers) {
  const char32_t typed = key.Character;
  // AltGr (right Alt, which the console reports with left Ctrl) types a character of the
  // layout: the character is the key press, whatever Ctrl and Alt would make of the key.
  const bool altGr = (key.ControlState & RIGHT_ALT_PRESSED) &&
                     (key.ControlState & LEFT_CTRL_PRESSED) && typed >= 0x20;
  const char32_t usBase = UsBaseOf(key.ScanCode);
  const char32_t base = usBase != 0 ? usBase : LowerAscii(typed);
  if (!altGr && (modifiers & kModAlt)) {
    return TextKeyPress(typed != 0 ? typed : base, base, modifiers).Key;
  }
  if (!altGr && (modifiers & kModCtrl)) {
    // The console made the control character of the key as the layout has it.
    if (typed >= 0x01 && typed < 0x20) {
      return {static_cast<std::uint8_t>(key.ScanCode), static_cast<std::uint8_t>(typed)};
    }
    return TextKeyPress(base, base, modifiers).Key;
  }
  if (typed == 0) return {0, 0};
  if (key.ScanCode == 0) return TextKeyPress(typed, typed, 0).Key;  // a character sent as text
  std::uint8_t character = 0;
  if (!Cp437Of(typed, character)) return {0, 0};
  return {static_cast<std::uint8_t>(key.ScanCode), character};
}

}  // namespace

void FollowShiftKeys(const ConsoleKey& key, ShiftKeysHeld& held) {
  if (key.ScanCode == kLeftShiftScan) held.Left = key.Down;
  if (key.ScanCode == kRightShiftScan) held.Right = key.Down;
  if (!(key.ControlState & SHIFT_PRESSED) && key.ScanCode != kLeftShiftScan &&
      key.ScanCode != kRightShiftScan) {
    held = {};  // neither is held: a release went unseen (the window lost the keyboard)
  }
}

bool KeyPressOf(const ConsoleKey& key, const ShiftKeysHeld& held, KeyPress& press) {
  const std::uint8_t flags = ShiftFlagsOfState(key.ControlState, held);
  if (!key.Down) {
    std::uint8_t character = 0;
    if (key.ScanCode != kAltScan || key.Character == 0 || !Cp437Of(key.Character, character)) {
      return false;
    }
    press = {{0, character}, flags};
    return true;
  }
  if (IsShiftOrLock(key) || IsAltNumberDigit(key)) return false;
  const unsigned modifiers = ModifiersOf(key.ControlState);
  NamedKey named{};
  const Keystroke stroke = NamedKeyOf(key, named) ? NamedKeyPress(named, modifiers).Key
                                                  : CharacterKeystroke(key, modifiers);
  if (stroke.ScanCode == 0 && stroke.Character == 0) return false;
  press = {stroke, flags};
  return true;
}

unsigned CursorPercentOf(std::uint8_t startLine, std::uint8_t endLine, std::uint8_t videoMode) {
  const unsigned cell = videoMode == kMonochromeMode ? kMonochromeCellLines : kColourCellLines;
  const unsigned start = startLine & kLineNumberBits;
  const unsigned end = endLine & kLineNumberBits;
  // An end above the start wraps round the cell's bottom to its top: more than a console can
  // draw, so the whole cell.
  const unsigned lines = end >= start ? end - start + 1 : cell;
  return std::clamp(lines * 100 / cell, 1u, 100u);
}

void CursorLinesOf(unsigned percent, std::uint8_t& startLine, std::uint8_t& endLine) {
  const unsigned lines = std::clamp((percent * kColourCellLines + 50) / 100, 1u, kColourCellLines);
  startLine = static_cast<std::uint8_t>(kColourCellLines - lines);
  endLine = static_cast<std::uint8_t>(kColourCellLines - 1);
}

}  // namespace platform::console
