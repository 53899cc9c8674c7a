// Tests of the keyboard unit on the memory platform: key codes, the unit's state after a read,
// the shift state, display detection and the cursor shape.
#include "keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/memory/memory.h"

using namespace platform;
using namespace keyboard;

namespace {

// Drives the keyboard unit through the memory platform: a test queues keys with PushKey, reads
// them with ReadKeyCode or the platform's ReadKeystroke, and compares the returned code and the
// unit's globals. The shift flags pushed with a key become the platform's current flags when that
// key is read, not when it is pushed, and the sampling tests rest on this. Both the platform and
// the unit keep global state, so each test starts by resetting them. The display test sets up its
// own video mode for every case instead of using the fixture.
constexpr std::uint8_t kNumLock = 0x20;
// The two Shift keys have separate bits, but the '+' and '-' rule joins them with "or": one or
// both held count as the same Shift.
constexpr std::uint8_t kLeftShift = 0x02;
constexpr std::uint8_t kRightShift = 0x01;

// The two resets cover different state: the platform's, such as its shift flags, and the unit's
// own globals. ResetKeyboardState does not touch the platform.
class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetMemoryPlatform();
    ResetKeyboardState();
  }
};

struct KeyCase {
  const char* Name;
  std::uint8_t ScanCode;
  std::uint8_t Character;
  std::uint8_t ShiftFlags;  // held while the key is translated
  // The table gives plain numbers, not KeyCode names, so changing the value of an enumerator that
  // TranslateKey uses makes cases fail here.
  std::uint8_t Code;
};

// Every run of the code space, at its ends, and the keys whose code depends on more than the
// character.
const KeyCase kKeyCases[] = {
    // Keys without a character: the code follows the scan code alone.
    {"scan 0 char 0, as Ctrl-Break leaves", 0, 0, 0, 0},
    {"scan 14 without a character", 14, 0, 0, 0},
    {"Shift-Tab", 15, 0, 0, 80},
    {"Alt-Q", 16, 0, 0, 81},
    {"Alt-P", 25, 0, 0, 90},
    {"scan 26 without a character", 26, 0, 0, 87},
    {"scan 29 without a character", 29, 0, 0, 90},
    {"Alt-A", 30, 0, 0, 91},
    {"Alt-L", 38, 0, 0, 99},
    {"scan 39 without a character", 39, 0, 0, 95},
    {"scan 43 without a character", 43, 0, 0, 99},
    {"Alt-Z", 44, 0, 0, 100},
    {"Alt-M", 50, 0, 0, 106},
    {"scan 51 without a character", 51, 0, 0, 0},
    {"scan 58 without a character", 58, 0, 0, 0},
    {"F1", 59, 0, 0, 1},
    {"F10", 68, 0, 0, 10},
    {"scan 69 without a character", 69, 0, 0, 9},
    {"scan 70 without a character", 70, 0, 0, 10},
    {"Home", 71, 0, 0, 11},
    {"Up", 72, 0, 0, 12},
    {"PgUp", 73, 0, 0, 13},
    {"keypad minus without a character", 74, 0, 0, 14},
    {"Left", 75, 0, 0, 15},
    {"keypad centre", 76, 0, 0, 16},
    {"Right", 77, 0, 0, 16},
    {"keypad plus without a character", 78, 0, 0, 17},
    {"End", 79, 0, 0, 18},
    {"Down", 80, 0, 0, 19},
    {"PgDn", 81, 0, 0, 20},
    {"Ins", 82, 0, 0, 21},
    {"Del", 83, 0, 0, 22},
    {"Shift-F1", 84, 0, 0, 23},
    {"Shift-F10", 93, 0, 0, 32},
    {"Ctrl-F1", 94, 0, 0, 33},
    {"Ctrl-F10", 103, 0, 0, 42},
    {"Alt-F1", 104, 0, 0, 43},
    {"Alt-F10", 113, 0, 0, 52},
    {"Ctrl-PrtSc", 114, 0, 0, 53},
    {"Ctrl-Left", 115, 0, 0, 54},
    {"Ctrl-Right", 116, 0, 0, 55},
    {"Ctrl-End", 117, 0, 0, 56},
    {"Ctrl-PgDn", 118, 0, 0, 57},
    {"Ctrl-Home", 119, 0, 0, 58},
    {"Alt-1", 120, 0, 0, 59},
    {"Alt-0", 129, 0, 0, 68},
    {"Alt-minus", 130, 0, 0, 69},
    {"Alt-equals", 131, 0, 0, 70},
    {"Ctrl-PgUp", 132, 0, 0, 71},
    {"F11", 133, 0, 0, 72},
    {"F12", 134, 0, 0, 73},
    {"Shift-F11", 135, 0, 0, 74},
    {"Shift-F12", 136, 0, 0, 75},
    {"Ctrl-F11", 137, 0, 0, 76},
    {"Ctrl-F12", 138, 0, 0, 77},
    {"Alt-F11", 139, 0, 0, 78},
    {"Alt-F12", 140, 0, 0, 79},
    {"scan 141 without a character", 141, 0, 0, 0},
    {"scan 255 without a character", 255, 0, 0, 0},

    // Control characters.
    {"Ctrl-A", 30, 1, 0, 107},
    {"Ctrl-G", 34, 7, 0, 113},
    {"Ctrl-K", 37, 11, 0, 117},
    {"Ctrl-Z", 44, 26, 0, 132},
    {"Backspace", 14, 8, 0, 139},
    {"Ctrl-H", 35, 8, 0, 114},
    {"Tab", 15, 9, 0, 141},
    {"Ctrl-I", 23, 9, 0, 115},
    {"Ctrl-J", 36, 10, 0, 116},
    {"Ctrl-Enter", 28, 10, 0, 145},
    {"Enter", 28, 13, 0, 142},
    {"keypad Enter of an enhanced keyboard", 224, 13, 0, 142},
    {"Ctrl-M", 50, 13, 0, 119},
    {"Esc", 1, 27, 0, 133},
    {"Ctrl-[", 26, 27, 0, 133},
    {"Ctrl-\\", 43, 28, 0, 134},
    {"Ctrl-]", 27, 29, 0, 135},
    {"Ctrl-^", 7, 30, 0, 136},
    {"Ctrl-_", 12, 31, 0, 137},
    {"Ctrl-Backspace", 14, 127, 0, 140},

    // Printable characters.
    {"Space", 57, ' ', 0, 138},
    {"exclamation mark", 2, '!', kLeftShift, 143},
    {"asterisk", 9, '*', kLeftShift, 143},
    {"comma", 51, ',', 0, 143},
    {"'.' of the main block", 52, '.', kNumLock, 143},
    {"keypad '.' with Num Lock on", 83, '.', kNumLock, 144},
    {"'/'", 53, '/', 0, 146},
    {"digit 0", 11, '0', 0, 144},
    {"digit 9", 10, '9', 0, 144},
    {"keypad 7 with Num Lock on", 71, '7', kNumLock, 144},
    {"colon", 39, ':', kLeftShift, 143},
    {"upper-case A", 30, 'A', kLeftShift, 143},
    {"lower-case a", 30, 'a', 0, 143},
    {"'['", 26, '[', 0, 143},
    {"'\\'", 43, '\\', 0, 147},
    {"']'", 27, ']', 0, 143},
    {"tilde", 41, '~', kLeftShift, 143},
    {"character 128 from Alt and the keypad", 0, 128, 0, 143},
    {"character 255 from Alt and the keypad", 0, 255, 0, 143},

    // '+' and '-': the gray keys are cursor-pad keys when Shift and Num Lock agree.
    {"keypad plus, Num Lock off, no Shift", 78, '+', 0, 17},
    {"keypad plus, Num Lock on", 78, '+', kNumLock, 144},
    {"keypad plus, Num Lock on, left Shift", 78, '+', kNumLock | kLeftShift, 17},
    {"keypad plus, Num Lock on, right Shift", 78, '+', kNumLock | kRightShift, 17},
    {"keypad plus, Num Lock off, left Shift", 78, '+', kLeftShift, 144},
    {"keypad plus, Num Lock off, both Shifts", 78, '+', kLeftShift | kRightShift, 144},
    {"keypad plus, Insert Caps Scroll Alt Ctrl", 78, '+', 0xDC, 17},
    {"keypad minus, Num Lock off, no Shift", 74, '-', 0, 14},
    {"keypad minus, Num Lock on", 74, '-', kNumLock, 144},
    {"keypad minus, Num Lock on, right Shift", 74, '-', kNumLock | kRightShift, 14},
    {"keypad minus, Num Lock off, right Shift", 74, '-', kRightShift, 144},
    {"main plus, Shift", 13, '+', kLeftShift, 144},
    {"main plus, Num Lock on", 13, '+', kNumLock, 144},
    {"main plus, Num Lock on and Shift", 13, '+', kNumLock | kLeftShift, 144},
    {"main minus, no Shift", 12, '-', 0, 144},
    {"main minus, Num Lock on and Shift", 12, '-', kNumLock | kRightShift, 144},
};

// Codes are not unique to a key: scan 76 gives 76 - 60 = 16 and scan 77 gives 77 - 61 = 16. The
// flags 0xDC set bits 7, 6, 4, 3 and 2, so neither Num Lock nor a Shift is on; the two agree and
// the keypad plus stays a cursor-pad key, 17.
TEST_F(KeyboardTest, EveryKeyGetsItsCode) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.Name);
    // One key is pushed and read per turn, so the queue is empty again before the next case. The
    // flags of the case before are still current until this key is read; '+' and '-' get the right
    // code only because TranslateKey samples the flags again.
    PushKey(c.ScanCode, c.Character, c.ShiftFlags);
    EXPECT_EQ(ReadKeyCode(), c.Code);
    EXPECT_EQ(LastKeyCode, c.Code);
    EXPECT_EQ(LastScanCode, c.ScanCode);
    EXPECT_EQ(LastChar, c.Character);
    // The flag follows the character, not the code: scan 51 without a character gives kNoKey and
    // still counts as extended.
    EXPECT_EQ(ExtendedKey, c.Character == 0);
    // The same pair translated alone, with the key's shift flags still current.
    EXPECT_EQ(TranslateKey(c.ScanCode, c.Character), c.Code);
  }
}

// Both keys are queued before the first read, and each read sees the flags left by the key before
// it. The first sample finds no flags, the second finds the Num Lock of the first key, and the
// left Shift of the second key has not reached ShiftState when the checks run.
TEST_F(KeyboardTest, ShiftStateIsSampledBeforeTheWait) {
  PushKey(30, 'a', kNumLock);
  PushKey(30, 'a', kLeftShift);
  EXPECT_EQ(ReadKeyCode(), kOtherChar);
  EXPECT_FALSE(ShiftState.NumLockOn);  // the flags before this key came
  EXPECT_EQ(ReadKeyCode(), kOtherChar);
  EXPECT_TRUE(ShiftState.NumLockOn);  // the flags the first key left
  EXPECT_FALSE(ShiftState.LeftShiftDown);

  // '+' and '-' look at the shift state again once the key has come.
  PushKey(78, '+', kNumLock);
  EXPECT_EQ(ReadKeyCode(), kNumericChar);
  // This check, not the code above, shows the second sampling. The sample taken before the wait
  // holds left Shift without Num Lock, which disagree just as Num Lock without Shift does, so it
  // would give kNumericChar too.
  EXPECT_TRUE(ShiftState.NumLockOn);
}

TEST_F(KeyboardTest, TranslateKeyAloneRefreshesShiftStateOnlyForPlusAndMinus) {
  PushKey(30, 'a', kNumLock);
  // Reading from the platform directly bypasses ReadKeyCode, so the platform's flags change while
  // ShiftState keeps its reset value.
  ReadKeystroke();  // the platform's shift flags now hold Num Lock
  TranslateKey(30, 'a');
  // Scan 78 is the keypad plus, but with character 0 it is translated by scan code alone and never
  // reaches the '+' rule.
  TranslateKey(78, 0);
  EXPECT_FALSE(ShiftState.NumLockOn);
  // With the stale, all-false ShiftState, Shift and Num Lock would agree and the result would be
  // kPadMinus. Only the refreshed Num Lock gives kNumericChar.
  EXPECT_EQ(TranslateKey(74, '-'), kNumericChar);
  EXPECT_TRUE(ShiftState.NumLockOn);
}

TEST_F(KeyboardTest, ReadKeyCodeClearsExtendedKeyBeforeTheWait) {
  std::vector<bool> extendedAtWait;
  std::vector<std::uint8_t> lastCharAtWait;
  // The hook looks at the globals while ReadKeyCode is waiting, a moment its caller cannot
  // otherwise observe. It refers to the test's local vectors, so it may run only while this test
  // does.
  SetKeyWaitHook([&] {
    extendedAtWait.push_back(ExtendedKey);
    lastCharAtWait.push_back(LastChar);
  });
  // The key without a character comes first, so that ExtendedKey is true when the second read
  // begins. Were it cleared only after the wait, the second entry of extendedAtWait would be true.
  PushKey(72, 0);
  PushKey(1, 27);
  EXPECT_EQ(ReadKeyCode(), kUp);
  EXPECT_TRUE(ExtendedKey);
  EXPECT_EQ(ReadKeyCode(), kEsc);
  EXPECT_FALSE(ExtendedKey);
  EXPECT_EQ(LastChar, 27);
  EXPECT_EQ(extendedAtWait, (std::vector<bool>{false, false}));
  EXPECT_EQ(lastCharAtWait, (std::vector<std::uint8_t>{0, 0}));  // not yet the new key's
}

// Each case sets a single bit and then checks all eight fields, so two swapped fields fail as
// surely as a missing one.
TEST_F(KeyboardTest, ShiftStateBitsLandInTheirFields) {
  struct BitCase {
    const char* Name;
    int Bit;
    bool ShiftStateRecord::*Field;
  };
  const BitCase cases[] = {
      {"Insert", 7, &ShiftStateRecord::InsertOn},
      {"Caps Lock", 6, &ShiftStateRecord::CapsLockOn},
      {"Num Lock", 5, &ShiftStateRecord::NumLockOn},
      {"Scroll Lock", 4, &ShiftStateRecord::ScrollLockOn},
      {"Alt", 3, &ShiftStateRecord::AltDown},
      {"Ctrl", 2, &ShiftStateRecord::CtrlDown},
      {"left Shift", 1, &ShiftStateRecord::LeftShiftDown},
      {"right Shift", 0, &ShiftStateRecord::RightShiftDown},
  };
  for (const BitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clears the Insert state and flags of the case before. The unit needs no reset, since
    // ReadShiftState overwrites the whole record.
    ResetMemoryPlatform();
    // Insert is the machine's, toggled by the Ins key; the other bits come with a key.
    if (c.Bit == 7) {
      PushKey(kScanIns, 0);
    } else {
      PushKey(0, 0, static_cast<std::uint8_t>(1 << c.Bit));
    }
    // The pushed flags count only once the key has been taken, so this must come before
    // ReadShiftState.
    ReadKeystroke();
    ReadShiftState();
    for (const BitCase& other : cases) {
      // The trace names the bit that was set; the name added here tells which field was wrong.
      EXPECT_EQ(ShiftState.*other.Field, other.Bit == c.Bit) << other.Name;
    }
  }
}

TEST(DisplayTest, DetectionAndCursorShapeFollowTheModeAtStart) {
  struct Case {
    const char* Name;
    std::uint8_t Mode;
    bool Colour;
    std::uint8_t ShownStart;
    std::uint8_t ShownEnd;
  };
  const Case cases[] = {
      {"monochrome mode 7", 7, false, 12, 13},
      {"colour mode 3", 3, true, 6, 7},
      {"black-and-white mode 2", 2, true, 6, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The starting shape 1-2 is neither of the two standard shapes, so the shape seen after
    // ShowCursor cannot be a restored one.
    ResetMemoryPlatform({.VideoMode = c.Mode, .CursorStartLine = 1, .CursorEndLine = 2});
    // Sets ColourDisplay to true, so in the mode 7 case the false must come from StartKeyboard.
    // StartKeyboard reads the video mode and therefore has to follow the platform reset.
    ResetKeyboardState();
    StartKeyboard();
    EXPECT_EQ(ColourDisplay, c.Colour);

    std::uint8_t start = 0, end = 0;
    HideCursor();
    // Hiding twice must leave the same shape: HideCursor writes a fixed value and does not toggle
    // the hidden bit.
    HideCursor();
    GetCursorShape(start, end);
    EXPECT_EQ(start, 0x20);
    EXPECT_EQ(end, 0x20);
    ShowCursor();
    GetCursorShape(start, end);
    EXPECT_EQ(start, c.ShownStart);
    EXPECT_EQ(end, c.ShownEnd);

    // The flag is taken once: a later mode change does not alter the shape shown.
    SetVideoMode(c.Colour ? 7 : 3);
    ShowCursor();
    GetCursorShape(start, end);
    // A colour case is now in mode 7, where a fresh detection would lead to 12-13, yet 6-7 is
    // still expected because ShowCursor looks only at ColourDisplay.
    EXPECT_EQ(start, c.ShownStart);
    EXPECT_EQ(end, c.ShownEnd);
  }
}

}  // namespace
