// The page's keyboard events as PC keystrokes: named keys, the keypad with and without Num
// Lock, characters with Shift, Ctrl and Alt, and the keys that give nothing.
#include <gtest/gtest.h>

#include "platform/web/web.h"

namespace {

using namespace platform;

int Packed(std::uint8_t scan, std::uint8_t character, std::uint8_t flags = 0) {
  return scan << 16 | character << 8 | flags;
}

TEST(DomKeysTest, EventsBecomeTheirKeystrokes) {
  struct Case {
    const char* Key;
    const char* Code;
    unsigned Modifiers;
    int Expected;
  };
  const Case cases[] = {
      {"Escape", "Escape", 0, Packed(1, 27)},
      {"Enter", "Enter", 0, Packed(28, 13)},
      {"Enter", "NumpadEnter", 0, Packed(28, 13)},  // what a test driver sends for Enter
      {"Enter", "Enter", kModCtrl, Packed(28, 10, kShiftFlagCtrl)},
      {" ", "Space", 0, Packed(57, ' ')},
      {"a", "KeyA", 0, Packed(30, 'a')},
      {"A", "KeyA", kModShift, Packed(30, 'A', kShiftFlagLeftShift)},
      {"A", "KeyA", kModCapsLock, Packed(30, 'A', kShiftFlagCapsLock)},
      {"a", "KeyA", kModCtrl, Packed(30, 1, kShiftFlagCtrl)},
      {"A", "KeyA", kModCtrl | kModShift, Packed(30, 1, kShiftFlagCtrl | kShiftFlagLeftShift)},
      {"a", "KeyA", kModAlt, Packed(30, 0, kShiftFlagAlt)},
      {"1", "Digit1", kModAlt, Packed(120, 0, kShiftFlagAlt)},
      {"!", "Digit1", kModShift, Packed(2, '!', kShiftFlagLeftShift)},
      {"?", "Slash", kModShift, Packed(53, '?', kShiftFlagLeftShift)},
      {"[", "BracketLeft", kModCtrl, Packed(26, 27, kShiftFlagCtrl)},
      {"ArrowUp", "ArrowUp", 0, Packed(72, 0)},
      {"ArrowLeft", "ArrowLeft", kModCtrl, Packed(115, 0, kShiftFlagCtrl)},
      {"PageDown", "PageDown", 0, Packed(81, 0)},
      {"Insert", "Insert", 0, Packed(82, 0)},
      {"F1", "F1", 0, Packed(59, 0)},
      {"F1", "F1", kModShift, Packed(84, 0, kShiftFlagLeftShift)},
      {"F10", "F10", kModAlt, Packed(113, 0, kShiftFlagAlt)},
      {"F12", "F12", kModCtrl, Packed(138, 0, kShiftFlagCtrl)},
      {"1", "Numpad1", kModNumLock, Packed(79, '1', kShiftFlagNumLock)},
      {"End", "Numpad1", 0, Packed(79, 0)},  // Num Lock off: the cursor key
      {"Clear", "Numpad5", 0, Packed(76, 0)},
      {"+", "NumpadAdd", 0, Packed(78, '+')},
      {"\xC3\xA9", "KeyE", 0, Packed(0, 0x82)},  // é from another layout: code page 437's
      {"Shift", "ShiftLeft", kModShift, -1},
      {"Control", "ControlLeft", kModCtrl, -1},
      {"Dead", "Quote", 0, -1},
      {"F13", "F13", 0, -1},
      {"Unidentified", "", 0, -1},
      {"\xE2\x82\xAC", "KeyE", 0, -1},  // the euro sign: no such character
      {"ab", "KeyA", 0, -1},            // not one character
      {"\xC3(", "KeyE", 0, -1},         // not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + " " + c.Code + " modifiers " + std::to_string(c.Modifiers));
    EXPECT_EQ(web::PackedKeyOf(c.Key, c.Code, c.Modifiers), c.Expected);
  }
}

}  // namespace
