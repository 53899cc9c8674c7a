// The PC keyboard's keystrokes: what the BIOS reports for each named key with each modifier,
// for a key that types a character with Ctrl or Alt held, and for a character that comes as
// one ASCII byte. Shared by every back end (the terminal's decoder, the web page, the memory
// back end's typed texts).
#include "platform/pc/pc.h"

namespace platform {

namespace {

// The PC keystroke of a named key, plain and with each modifier, as the enhanced keyboard's
// BIOS gives it (the extended codes from 141 up for Ctrl and Alt with the cursor keys, Tab
// and the keypad). Where a PC gives nothing for a combination, the plain keystroke stands in.
struct NamedRow {
  NamedKey Key;
  Keystroke Plain, Shift, Ctrl, Alt;
};

constexpr NamedRow kNamedKeys[] = {
    {NamedKey::kEsc, {1, 27}, {1, 27}, {1, 27}, {1, 0}},
    {NamedKey::kEnter, {28, 13}, {28, 13}, {28, 10}, {28, 0}},  // Ctrl-Enter is character 10
    {NamedKey::kTab, {15, 9}, {15, 0}, {148, 0}, {165, 0}},     // Shift-Tab has no character
    {NamedKey::kBackspace, {14, 8}, {14, 8}, {14, 127}, {14, 0}},
    {NamedKey::kUp, {72, 0}, {72, 0}, {141, 0}, {152, 0}},
    {NamedKey::kDown, {80, 0}, {80, 0}, {145, 0}, {160, 0}},
    {NamedKey::kLeft, {75, 0}, {75, 0}, {115, 0}, {155, 0}},
    {NamedKey::kRight, {77, 0}, {77, 0}, {116, 0}, {157, 0}},
    {NamedKey::kBegin, {76, 0}, {76, 0}, {143, 0}, {76, 0}},  // keypad centre without Num Lock
    {NamedKey::kHome, {71, 0}, {71, 0}, {119, 0}, {151, 0}},
    {NamedKey::kEnd, {79, 0}, {79, 0}, {117, 0}, {159, 0}},
    {NamedKey::kPgUp, {73, 0}, {73, 0}, {132, 0}, {153, 0}},
    {NamedKey::kPgDn, {81, 0}, {81, 0}, {118, 0}, {161, 0}},
    {NamedKey::kIns, {82, 0}, {82, 0}, {146, 0}, {162, 0}},
    {NamedKey::kDel, {83, 0}, {83, 0}, {147, 0}, {163, 0}},
    {NamedKey::kF1, {59, 0}, {84, 0}, {94, 0}, {104, 0}},
    {NamedKey::kF2, {60, 0}, {85, 0}, {95, 0}, {105, 0}},
    {NamedKey::kF3, {61, 0}, {86, 0}, {96, 0}, {106, 0}},
    {NamedKey::kF4, {62, 0}, {87, 0}, {97, 0}, {107, 0}},
    {NamedKey::kF5, {63, 0}, {88, 0}, {98, 0}, {108, 0}},
    {NamedKey::kF6, {64, 0}, {89, 0}, {99, 0}, {109, 0}},
    {NamedKey::kF7, {65, 0}, {90, 0}, {100, 0}, {110, 0}},
    {NamedKey::kF8, {66, 0}, {91, 0}, {101, 0}, {111, 0}},
    {NamedKey::kF9, {67, 0}, {92, 0}, {102, 0}, {112, 0}},
    {NamedKey::kF10, {68, 0}, {93, 0}, {103, 0}, {113, 0}},
    {NamedKey::kF11, {133, 0}, {135, 0}, {137, 0}, {139, 0}},
    {NamedKey::kF12, {134, 0}, {136, 0}, {138, 0}, {140, 0}},
    // Keypad digits as Num Lock gives them; Shift turns them back into cursor keys, Ctrl gives
    // the Ctrl form of the cursor key.
    {NamedKey::kPad0, {82, '0'}, {82, 0}, {146, 0}, {82, '0'}},
    {NamedKey::kPad1, {79, '1'}, {79, 0}, {117, 0}, {79, '1'}},
    {NamedKey::kPad2, {80, '2'}, {80, 0}, {145, 0}, {80, '2'}},
    {NamedKey::kPad3, {81, '3'}, {81, 0}, {118, 0}, {81, '3'}},
    {NamedKey::kPad4, {75, '4'}, {75, 0}, {115, 0}, {75, '4'}},
    {NamedKey::kPad5, {76, '5'}, {76, 0}, {143, 0}, {76, '5'}},
    {NamedKey::kPad6, {77, '6'}, {77, 0}, {116, 0}, {77, '6'}},
    {NamedKey::kPad7, {71, '7'}, {71, 0}, {119, 0}, {71, '7'}},
    {NamedKey::kPad8, {72, '8'}, {72, 0}, {141, 0}, {72, '8'}},
    {NamedKey::kPad9, {73, '9'}, {73, 0}, {132, 0}, {73, '9'}},
    {NamedKey::kPadDecimal, {83, '.'}, {83, 0}, {147, 0}, {83, '.'}},
    {NamedKey::kPadDivide, {53, '/'}, {53, '/'}, {149, 0}, {164, 0}},
    {NamedKey::kPadMultiply, {55, '*'}, {55, '*'}, {150, 0}, {55, 0}},
    {NamedKey::kPadMinus, {74, '-'}, {74, '-'}, {142, 0}, {74, 0}},
    {NamedKey::kPadPlus, {78, '+'}, {78, '+'}, {144, 0}, {78, 0}},
    {NamedKey::kPadEnter, {28, 13}, {28, 13}, {28, 10}, {166, 0}},
    {NamedKey::kPadEqual, {13, '='}, {13, '='}, {13, '='}, {13, '='}},  // no such key on a PC
    // PrtSc gives a keystroke only with Ctrl: the BIOS prints the screen for it alone (and
    // with Shift), and Alt makes it SysRq.
    {NamedKey::kPrintScreen, {0, 0}, {0, 0}, {114, 0}, {0, 0}},
};

// The control characters that are keys of their own, not Ctrl with the key 40h above them.
struct ControlKeyRow {
  std::uint8_t Control;
  NamedKey Key;
};

constexpr ControlKeyRow kControlKeys[] = {
    {0x09, NamedKey::kTab},    // not Ctrl-I
    {0x0D, NamedKey::kEnter},  // not Ctrl-M
    {0x1B, NamedKey::kEsc},    // not Ctrl-[
};

// Alt with a key of the top row (the digits, minus and equals: the US keys of '1' to '=')
// gives the extended codes from 120 up, in the row's order.
constexpr std::uint8_t kFirstAltTopRowScan = 120;

const NamedRow& RowOf(NamedKey key) {
  for (const NamedRow& row : kNamedKeys) {
    if (row.Key == key) return row;
  }
  return kNamedKeys[0];
}

// The scan code of the US key that types a printable ASCII character; 0 for other characters.
std::uint8_t UsScanCode(char32_t c) {
  std::uint8_t scan = 0;
  bool shifted = false;
  return UsKeyOf(c, scan, shifted) ? scan : 0;
}

// The control character that Ctrl gives with the key of a printable ASCII character: the key's
// character of 40h-5Fh (without Shift or with it: '@', the capitals, '[', '\', ']', '^', '_')
// less 40h; false when the key has none.
bool CtrlCharacterOf(char32_t c, std::uint8_t& control) {
  for (char32_t of : {c, UsShifted(c)}) {
    if (of >= 0x40 && of <= 0x5F) {
      control = static_cast<std::uint8_t>(of - 0x40);
      return true;
    }
  }
  return false;
}

KeyPress PressOf(Keystroke key, unsigned modifiers) {
  return {key, ShiftFlagsOf(modifiers)};
}

}  // namespace

std::uint8_t ShiftFlagsOf(unsigned modifiers) {
  std::uint8_t flags = 0;
  if (modifiers & kModShift) flags |= kShiftFlagLeftShift;
  if (modifiers & kModCtrl) flags |= kShiftFlagCtrl;
  if (modifiers & kModAlt) flags |= kShiftFlagAlt;
  if (modifiers & kModNumLock) flags |= kShiftFlagNumLock;
  if (modifiers & kModCapsLock) flags |= kShiftFlagCapsLock;
  return flags;
}

KeyPress NamedKeyPress(NamedKey key, unsigned modifiers) {
  const NamedRow& row = RowOf(key);
  Keystroke stroke = (modifiers & kModAlt)     ? row.Alt
                     : (modifiers & kModCtrl)  ? row.Ctrl
                     : (modifiers & kModShift) ? row.Shift
                                               : row.Plain;
  return PressOf(stroke, modifiers);
}

KeyPress TextKeyPress(char32_t typed, char32_t base, unsigned modifiers) {
  if (IsUpper(base)) base = base - 'A' + 'a';
  const bool ascii = base >= 0x20 && base < 0x7F;
  const std::uint8_t scan = UsScanCode(base);
  if (ascii && (modifiers & kModAlt)) {
    if (IsLower(base)) return PressOf({scan, 0}, modifiers);
    const std::uint8_t firstTop = UsScanCode('1');
    const bool topRow = scan >= firstTop && scan <= UsScanCode('=');
    if (topRow && UsShifted(base) != base) {  // the key's own character, not its shifted one
      return PressOf({static_cast<std::uint8_t>(kFirstAltTopRowScan + scan - firstTop), 0},
                     modifiers);
    }
  }
  std::uint8_t control = 0;
  if (ascii && (modifiers & kModCtrl) && CtrlCharacterOf(base, control)) {
    return PressOf({scan, control}, modifiers);
  }
  std::uint8_t character = 0;
  if (!Cp437Of(typed, character)) return PressOf({0, 0}, modifiers);
  return PressOf({ascii ? scan : UsScanCode(typed), character}, modifiers);
}

KeyPress AsciiKeyPress(std::uint8_t byte, unsigned modifiers) {
  if (byte < 0x20) {
    for (const ControlKeyRow& row : kControlKeys) {
      if (row.Control == byte) return NamedKeyPress(row.Key, modifiers);
    }
    const char32_t symbol = byte + 0x40u;  // '@', 'A'-'Z', '[', '\', ']', '^', '_'
    return TextKeyPress(symbol, symbol, modifiers | kModCtrl);
  }
  if (byte >= 0x7F) return PressOf({0, 0}, modifiers);
  std::uint8_t scan = 0;
  bool shifted = false;
  UsKeyOf(byte, scan, shifted);
  return TextKeyPress(byte, byte, modifiers | (shifted ? kModShift : 0));
}

}  // namespace platform
