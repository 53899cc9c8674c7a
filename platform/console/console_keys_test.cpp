// Tests of the console back end's pure parts: console key events to the PC's key presses, the
// Shift keys told apart by their own events, and the cursor's shape to the console's size.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/console/console.h"

using namespace platform;
using namespace platform::console;

namespace {

// These go into an event's ControlState. Right Alt and right Ctrl are spelled out in the rows that
// need them: right Alt with left Ctrl is read as AltGr, while kLeftAlt with kLeftCtrl is not.
constexpr DWORD kShift = SHIFT_PRESSED;
constexpr DWORD kLeftCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kLeftAlt = LEFT_ALT_PRESSED;
// Decides between keys that share a scan code: 0x48 with it is the grey Up, without it the
// keypad's 8, which then types or moves by whether the event carries a character.
constexpr DWORD kGrey = ENHANCED_KEY;

// The rows fill this by position, and Event likewise in ConsoleKey's order (Down, ScanCode,
// Character, ControlState), so a field added in the middle shifts the values of every row.
struct KeyCase {
  const char* Name;
  ConsoleKey Event;
  // Matters only when Event has SHIFT_PRESSED; left empty there, the flags fall back to the left
  // Shift, 0x02.
  ShiftKeysHeld Held;
  bool Gives;  // false: the event is no key press
  // What the key press should hold, not the event: Shift-F1 comes in with scan code 0x3B (59) and
  // goes out as 84. In Flags, 0x01 is the right Shift, 0x02 the left, 0x04 Ctrl, 0x08 Alt, 0x10
  // Scroll Lock, 0x20 Num Lock, 0x40 Caps Lock; AltGr gives 0x04 + 0x08 = 0x0C.
  std::uint8_t ScanCode, Character, Flags;
};

// A zero character alone does not mean no key press: Ctrl-2 gives scan code 3 with character 0.
// Only a keystroke with both at zero is refused, as for the euro sign, where the code page lookup
// fails.
const KeyCase kKeyCases[] = {
    // Character keys: the scan code and character the event carries.
    {"a", {true, 0x1E, u'a', 0}, {}, true, 30, 'a', 0},
    {"Shift-A, the left Shift held",
     {true, 0x1E, u'A', kShift},
     {true, false},
     true,
     30,
     'A',
     0x02},
    {"Shift-A, the right Shift held",
     {true, 0x1E, u'A', kShift},
     {false, true},
     true,
     30,
     'A',
     0x01},
    {"Shift-A, both held", {true, 0x1E, u'A', kShift}, {true, true}, true, 30, 'A', 0x03},
    {"Shift-A, no Shift key seen: the left", {true, 0x1E, u'A', kShift}, {}, true, 30, 'A', 0x02},
    {"A with Caps Lock", {true, 0x1E, u'A', CAPSLOCK_ON}, {}, true, 30, 'A', 0x40},
    {"Num Lock and Scroll Lock",
     {true, 0x1E, u'a', NUMLOCK_ON | SCROLLLOCK_ON},
     {},
     true,
     30,
     'a',
     0x30},
    {"space", {true, 0x39, u' ', 0}, {}, true, 57, ' ', 0},
    {"e acute in code page 437", {true, 0x1A, u'\u00e9', 0}, {}, true, 26, 0x82, 0},
    {"the euro sign, which code page 437 lacks", {true, 0x12, u'\u20ac', 0}, {}, false, 0, 0, 0},
    {"a character sent without a key", {true, 0, u'z', 0}, {}, true, 44, 'z', 0},
    {"AltGr-Q types @ (German)",
     {true, 0x10, u'@', RIGHT_ALT_PRESSED | kLeftCtrl},
     {},
     true,
     16,
     '@',
     0x0C},
    // Ctrl and Alt with character keys, through the PC's tables.
    {"Ctrl-A", {true, 0x1E, 1, kLeftCtrl}, {}, true, 30, 1, 0x04},
    {"Ctrl-A, the right Ctrl", {true, 0x1E, 1, RIGHT_CTRL_PRESSED}, {}, true, 30, 1, 0x04},
    {"Ctrl-C as a key", {true, 0x2E, 3, kLeftCtrl}, {}, true, 46, 3, 0x04},
    {"Ctrl-2: no character from the console", {true, 0x03, 0, kLeftCtrl}, {}, true, 3, 0, 0x04},
    {"Ctrl-Space", {true, 0x39, u' ', kLeftCtrl}, {}, true, 57, ' ', 0x04},
    {"Alt-X", {true, 0x2D, u'x', kLeftAlt}, {}, true, 45, 0, 0x08},
    {"Alt-1: the top row's extended code", {true, 0x02, u'1', kLeftAlt}, {}, true, 120, 0, 0x08},
    // Named keys by scan code, the grey ones by ENHANCED_KEY.
    {"Esc", {true, 0x01, 27, 0}, {}, true, 1, 27, 0},
    {"Enter", {true, 0x1C, u'\r', 0}, {}, true, 28, 13, 0},
    {"Ctrl-Enter", {true, 0x1C, u'\n', kLeftCtrl}, {}, true, 28, 10, 0x04},
    {"Backspace", {true, 0x0E, 8, 0}, {}, true, 14, 8, 0},
    {"Shift-Tab", {true, 0x0F, 0, kShift}, {true, false}, true, 15, 0, 0x02},
    {"F1", {true, 0x3B, 0, 0}, {}, true, 59, 0, 0},
    {"Shift-F1", {true, 0x3B, 0, kShift}, {true, false}, true, 84, 0, 0x02},
    {"Ctrl-F10", {true, 0x44, 0, kLeftCtrl}, {}, true, 103, 0, 0x04},
    {"F11", {true, 0x57, 0, 0}, {}, true, 133, 0, 0},
    {"Alt-F12", {true, 0x58, 0, kLeftAlt}, {}, true, 140, 0, 0x08},
    {"the grey Up", {true, 0x48, 0, kGrey}, {}, true, 72, 0, 0},
    {"Ctrl and the grey Left", {true, 0x4B, 0, kGrey | kLeftCtrl}, {}, true, 115, 0, 0x04},
    {"Alt and the grey PgDn", {true, 0x51, 0, kGrey | kLeftAlt}, {}, true, 161, 0, 0x08},
    {"the grey Ins", {true, 0x52, 0, kGrey}, {}, true, 82, 0, 0},
    {"keypad 8 with Num Lock", {true, 0x48, u'8', NUMLOCK_ON}, {}, true, 72, '8', 0x20},
    {"keypad 8 without Num Lock", {true, 0x48, 0, 0}, {}, true, 72, 0, 0},
    {"keypad 5 without Num Lock", {true, 0x4C, 0, 0}, {}, true, 76, 0, 0},
    {"Ctrl and keypad 5", {true, 0x4C, 0, kLeftCtrl}, {}, true, 143, 0, 0x04},
    {"keypad Enter with Alt", {true, 0x1C, u'\r', kGrey | kLeftAlt}, {}, true, 166, 0, 0x08},
    {"keypad /", {true, 0x35, u'/', kGrey}, {}, true, 53, '/', 0},
    {"keypad *", {true, 0x37, u'*', 0}, {}, true, 55, '*', 0},
    {"Ctrl-PrtSc", {true, 0x37, 0, kGrey | kLeftCtrl}, {}, true, 114, 0, 0x04},
    // What gives no key press.
    {"a release", {false, 0x1E, u'a', 0}, {}, false, 0, 0, 0},
    {"Shift alone", {true, 0x2A, 0, kShift}, {true, false}, false, 0, 0, 0},
    {"Ctrl alone", {true, 0x1D, 0, kLeftCtrl}, {}, false, 0, 0, 0},
    {"Alt alone", {true, 0x38, 0, kLeftAlt}, {}, false, 0, 0, 0},
    {"Caps Lock", {true, 0x3A, 0, CAPSLOCK_ON}, {}, false, 0, 0, 0},
    {"Num Lock", {true, 0x45, 0, NUMLOCK_ON | kGrey}, {}, false, 0, 0, 0},
    {"the Windows key", {true, 0x5B, 0, kGrey}, {}, false, 0, 0, 0},
    {"a keypad digit typed with Alt held",
     {true, 0x4F, 0, kLeftAlt | NUMLOCK_ON},
     {},
     false,
     0,
     0,
     0},
    // The character typed on the keypad with Alt comes with Alt's release.
    {"Alt released with a character", {false, 0x38, u'\u00e9', 0}, {}, true, 0, 0x82, 0},
    {"Alt released without one", {false, 0x38, 0, 0}, {}, false, 0, 0, 0},
};

TEST(ConsoleKeysTest, KeyEventsAreThePcsKeyPresses) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.Name);
    // No row expects 0xEE, so a field that KeyPressOf leaves unwritten fails its comparison.
    KeyPress press{{0xEE, 0xEE}, 0xEE};
    // ASSERT leaves the test at the first row with the wrong result, as press may not be filled in
    // then; the EXPECTs below let the later rows run.
    ASSERT_EQ(KeyPressOf(c.Event, c.Held, press), c.Gives);
    if (!c.Gives) continue;
    EXPECT_EQ(press.Key.ScanCode, c.ScanCode);
    EXPECT_EQ(press.Key.Character, c.Character);
    EXPECT_EQ(press.ShiftFlags, c.Flags);
  }
}

// One held value runs through all the steps, so each check depends on the events before it and
// their order.
TEST(ConsoleKeysTest, TheShiftKeysOwnEventsTellWhichIsHeld) {
  ShiftKeysHeld held;
  FollowShiftKeys({true, 0x36, 0, kShift}, held);  // the right Shift down
  EXPECT_FALSE(held.Left);
  EXPECT_TRUE(held.Right);
  FollowShiftKeys({true, 0x2A, 0, kShift}, held);  // and the left
  FollowShiftKeys({true, 0x1E, u'A', kShift}, held);
  EXPECT_TRUE(held.Left && held.Right);
  // SHIFT_PRESSED is still set in this release, because the left key holds it; only the event's
  // scan code tells which key went up.
  FollowShiftKeys({false, 0x36, 0, kShift}, held);  // the right one up: the left still held
  EXPECT_TRUE(held.Left);
  EXPECT_FALSE(held.Right);
  // A key without Shift: whatever release went unseen (the window lost the keyboard), none is.
  FollowShiftKeys({true, 0x1E, u'a', 0}, held);
  EXPECT_FALSE(held.Left || held.Right);
}

// Percent is rounded down, as the division is of whole numbers: one line of the colour cell's 8 is
// 100 / 8 = 12.
struct CursorCase {
  const char* Name;
  std::uint8_t Start, End, Mode;
  unsigned Percent;
};

const CursorCase kCursorCases[] = {
    {"the colour underline, 6-7", 6, 7, kColourMode, 25},
    {"the whole colour cell, 0-7", 0, 7, kColourMode, 100},
    {"half the colour cell, 4-7", 4, 7, kColourMode, 50},
    {"one line", 7, 7, kColourMode, 12},
    {"the monochrome underline, 12-13", 12, 13, kMonochromeMode, 14},
    {"the whole monochrome cell, 0-13", 0, 13, kMonochromeMode, 100},
    {"the hidden bit does not count", kCursorHiddenBit | 6, 7, kColourMode, 25},
    {"an end above the start wraps: the whole cell", 7, 2, kColourMode, 100},
    {"lines below the cell", 20, 31, kColourMode, 100},
};

TEST(ConsoleKeysTest, TheCursorShapeIsItsShareOfTheCell) {
  for (const CursorCase& c : kCursorCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CursorPercentOf(c.Start, c.End, c.Mode), c.Percent);
  }
}

// 25 percent gives (25 * 8 + 50) / 100 = 2 lines, 6-7. 1 percent rounds to 0 lines and is raised
// to one, 7-7, so it comes back as 12 and not as 1.
TEST(ConsoleKeysTest, AConsoleCursorSizeBecomesScanLinesOfTheCell) {
  struct Case {
    unsigned Percent;
    std::uint8_t Start, End;
  };
  for (const Case& c : {Case{25, 6, 7}, Case{50, 4, 7}, Case{100, 0, 7}, Case{1, 7, 7}}) {
    SCOPED_TRACE(c.Percent);
    // Both start outside the cell, so a line that CursorLinesOf does not set cannot match.
    std::uint8_t start = 0xFF;
    std::uint8_t end = 0xFF;
    CursorLinesOf(c.Percent, start, end);
    EXPECT_EQ(start, c.Start);
    EXPECT_EQ(end, c.End);
    // and back to the same size
    EXPECT_EQ(CursorPercentOf(start, end, kColourMode), c.Percent == 1 ? 12u : c.Percent);
  }
}

}  // namespace
