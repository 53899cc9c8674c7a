// Tests of the terminal input decoder: byte sequences of each protocol to PC keystrokes, shift
// flags and, through the keyboard unit's tables, key codes.
#include <gtest/gtest.h>

#include "keyboard/keyboard.h"
#include "platform/memory/memory.h"
#include "platform/terminal/terminal.h"

using namespace platform;
using namespace platform::terminal;
using namespace keyboard;

namespace {

// One row of a decoding table. Bytes is what the terminal sends for a single press, and the fields
// after it are what must come out of DecodeInput and then of the keyboard unit. Each row must
// stand for exactly one keystroke, because ExpectKeys insists on one event. Input that yields none
// or is an answer from the terminal belongs in SequencesWithoutAKeystroke.
struct KeyCase {
  const char* Name;
  std::string_view Bytes;
  // Zero for characters that are given no PC key, such as the UTF-8 letters and box-drawing
  // characters in the tables.
  std::uint8_t ScanCode;
  // Zero for keys that type nothing, such as cursor keys, function keys and most Alt combinations.
  // The scan code alone then tells them apart.
  std::uint8_t Character;
  // Bits as the tables use them: 0x02 Shift, 0x04 Ctrl, 0x08 Alt, 0x20 Num Lock, 0x40 Caps Lock.
  // They add up, so Ctrl with Num Lock is 0x24.
  std::uint8_t ShiftFlags;
  std::uint8_t KeyCode;  // what TranslateKey makes of it with those flags
};

// The key code the keyboard unit gives for a keystroke taken with the given flags.
std::uint8_t KeyCodeOf(Keystroke key, std::uint8_t flags) {
  // Both resets come before the push, so that neither a keystroke nor a shift state from an
  // earlier row can influence the key code read below.
  ResetMemoryPlatform();
  ResetKeyboardState();
  PushKey(key.ScanCode, key.Character, flags);
  // The flags matter as much as the keystroke here: the same scan code 78 with '+' reads as
  // kPadPlus with flags 0 but as kNumericChar with flags 0x20.
  return ReadKeyCode();
}

// Runs each row twice: first alone with the input marked as ended, then with a letter behind it.
// The first pass checks the keystroke and its key code, the second that the decoder stops exactly
// at the end of the sequence. A decoder that stopped early would type the leftover bytes, and one
// that went too far would swallow the letter.
void ExpectKeys(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    // Names the row in any failure message, since all rows share the same expectation lines.
    SCOPED_TRACE(c.Name);
    std::vector<KeyEvent> events;
    EXPECT_EQ(DecodeInput(c.Bytes, true, events), c.Bytes.size());
    // Guards the indexing of events[0]. A failed ASSERT returns from ExpectKeys, so the remaining
    // rows of that table are not run.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, KeyEvent::kKey);
    EXPECT_EQ(events[0].Key.ScanCode, c.ScanCode);
    EXPECT_EQ(events[0].Key.Character, c.Character);
    EXPECT_EQ(events[0].ShiftFlags, c.ShiftFlags);
    EXPECT_EQ(KeyCodeOf(events[0].Key, events[0].ShiftFlags), c.KeyCode);
    // A lone Esc followed by z would decode as Alt-Z, and Esc O followed by z would start an SS3
    // sequence. The check goes by length, so every two-byte Esc row skips the second pass. Longer
    // sequences and rows that do not start with Esc go on to it.
    if (c.Bytes.size() <= 2 && c.Bytes[0] == '\x1b') continue;  // Esc or Alt: z would join it
    // The sequence is used whole: a key after it comes through on its own.
    events.clear();
    std::string followed = std::string(c.Bytes) + "z";
    EXPECT_EQ(DecodeInput(followed, true, events), followed.size());
    ASSERT_EQ(events.size(), 2u);
    // 44 is the scan code of the Z key, the same one the Ctrl-Z and Alt-Z rows expect.
    EXPECT_EQ(events[1].Key.ScanCode, 44);
    EXPECT_EQ(events[1].Key.Character, 'z');
  }
}

// A plain byte carries no modifiers, so Shift and Ctrl have to be inferred from the character. 'A'
// implies 0x02, and byte 1 implies Ctrl with the A key. Tab, Enter and Esc are the control bytes
// that count as keys of their own. DEL and Ctrl-H both end up as character 8, and only scan code
// 14 against 35 with the Ctrl flag separates kBackspace from kCtrlA + 7. Characters outside ASCII
// are turned into their code page 437 value, for example e acute into 0x82, with scan code 0.
TEST(KeyDecode, PlainBytesAndControlCharacters) {
  ExpectKeys({
      {"letter", "a", 30, 'a', 0, kOtherChar},
      {"capital letter: read as typed with Shift", "A", 30, 'A', 0x02, kOtherChar},
      {"shifted symbol: read as typed with Shift", "!", 2, '!', 0x02, kOtherChar},
      {"digit", "1", 2, '1', 0, kNumericChar},
      {"main-block plus", "+", 13, '+', 0x02, kNumericChar},
      {"space", " ", 57, ' ', 0, kSpace},
      {"backslash", "\\", 43, '\\', 0, kBackslash},
      {"slash", "/", 53, '/', 0, kSlash},
      {"dot", ".", 52, '.', 0, kOtherChar},
      {"Enter", "\r", 28, 13, 0, kEnter},
      {"Backspace (DEL)", "\x7f", 14, 8, 0, kBackspace},
      {"Ctrl-H", "\x08", 35, 8, 0x04, kCtrlA + 7},
      {"Tab", "\t", 15, 9, 0, kTab},
      {"Ctrl-J", "\n", 36, 10, 0x04, kCtrlA + 9},
      {"Ctrl-A", "\x01", 30, 1, 0x04, kCtrlA},
      {"Ctrl-M is Enter", "\r", 28, 13, 0, kEnter},
      {"Ctrl-Z", "\x1a", 44, 26, 0x04, kCtrlA + 25},
      {"Ctrl-backslash", "\x1c", 43, 28, 0x04, kCtrlBackslash},
      {"Ctrl-]", "\x1d", 27, 29, 0x04, kCtrlRightBracket},
      {"Ctrl-^", "\x1e", 7, 30, 0x04, kCtrlCaret},
      {"Ctrl-_", "\x1f", 12, 31, 0x04, kCtrlUnderscore},
      {"lone Esc", "\x1b", 1, 27, 0, kEsc},
      {"UTF-8 e acute", "\xc3\xa9", 0, 0x82, 0, kOtherChar},
      {"UTF-8 box corner", "\xe2\x94\x8c", 0, 0xDA, 0, kOtherChar},
  });
}

// Esc directly before a character means that key with Alt: the scan code stays, the character
// becomes 0 and 0x08 joins the flags, so Esc Q gives 0x0A. The digit row has scan codes of its
// own, from 120 for Alt-1 to 129 for Alt-0, then 130 and 131. Esc [ and Esc O also open longer
// sequences, so they count as Alt keys just when the input ends there. Some literals are split
// because a hex escape takes in every hex digit that follows, and "\x1ba" would be read as one
// escape.
TEST(KeyDecode, AltAsEscPrefix) {
  ExpectKeys({
      {"Alt-Q", "\x1bq", 16, 0, 0x08, kAltQ},
      {"Alt-P", "\x1bp", 25, 0, 0x08, kAltQ + 9},
      {"Alt-A",
       "\x1b"
       "a",
       30, 0, 0x08, kAltA},
      {"Alt-Z", "\x1bz", 44, 0, 0x08, kAltZ},
      {"Alt-M", "\x1bm", 50, 0, 0x08, kAltZ + 6},
      {"Alt-Shift-Q", "\x1bQ", 16, 0, 0x0A, kAltQ},
      {"Alt-1",
       "\x1b"
       "1",
       120, 0, 0x08, kAlt1},
      {"Alt-0",
       "\x1b"
       "0",
       129, 0, 0x08, kAlt1 + 9},
      {"Alt-minus", "\x1b-", 130, 0, 0x08, kAltMinus},
      {"Alt-equals", "\x1b=", 131, 0, 0x08, kAltEquals},
      {"Alt-Ctrl-A", "\x1b\x01", 30, 0, 0x0C, kAltA},
      {"Alt-Enter: the PC's extended 1C00", "\x1b\r", 28, 0, 0x08, kAltQ + 8},
      {"Alt-Tab", "\x1b\t", 165, 0, 0x08, kNoKey},
      {"Alt-Backspace", "\x1b\x7f", 14, 0, 0x08, kNoKey},
      {"Alt-[ at the end", "\x1b[", 26, '[', 0x08, kOtherChar},
      {"Alt-Shift-O at the end", "\x1bO", 24, 0, 0x0A, kAltQ + 8},
  });
}

// In the xterm forms the second parameter is 1 plus modifier bits: 1 Shift, 2 Alt, 4 Ctrl. So
// "\x1b[15;6~" has 6 - 1 = 5, which is Ctrl and Shift, flags 0x06. Function keys change scan code
// with the modifier: F1 is 59, with Shift 84, with Ctrl 94, with Alt 104, and F2 to F10 follow on
// from each. Ctrl-Shift-F5 is therefore 94 + 4 = 98. F11 and F12 lie apart, from 133 to 140. CSI,
// SS3, tilde and Linux console forms of one key must all end in the same keystroke.
TEST(KeyDecode, LegacyCursorAndFunctionKeys) {
  ExpectKeys({
      {"Up", "\x1b[A", 72, 0, 0, kUp},
      {"Up (SS3)", "\x1bOA", 72, 0, 0, kUp},
      {"Down", "\x1b[B", 80, 0, 0, kDown},
      {"Right", "\x1b[C", 77, 0, 0, kRight},
      {"Left", "\x1bOD", 75, 0, 0, kLeft},
      {"keypad centre", "\x1b[E", 76, 0, 0, kRight},
      {"Ctrl-Left", "\x1b[1;5D", 115, 0, 0x04, kCtrlLeft},
      {"Ctrl-Right", "\x1b[1;5C", 116, 0, 0x04, kCtrlRight},
      {"Shift-Up", "\x1b[1;2A", 72, 0, 0x02, kUp},
      {"Home", "\x1b[H", 71, 0, 0, kHome},
      {"Home (tilde)", "\x1b[1~", 71, 0, 0, kHome},
      {"End", "\x1b[F", 79, 0, 0, kEnd},
      {"End (tilde)", "\x1b[4~", 79, 0, 0, kEnd},
      {"PgUp", "\x1b[5~", 73, 0, 0, kPgUp},
      {"PgDn", "\x1b[6~", 81, 0, 0, kPgDn},
      {"Ins", "\x1b[2~", 82, 0, 0, kIns},
      {"Del", "\x1b[3~", 83, 0, 0, kDel},
      {"Ctrl-Home", "\x1b[1;5H", 119, 0, 0x04, kCtrlHome},
      {"Ctrl-End", "\x1b[1;5F", 117, 0, 0x04, kCtrlEnd},
      {"Ctrl-PgUp", "\x1b[5;5~", 132, 0, 0x04, kCtrlPgUp},
      {"Ctrl-PgDn", "\x1b[6;5~", 118, 0, 0x04, kCtrlPgDn},
      {"Shift-Tab", "\x1b[Z", 15, 0, 0x02, kShiftTab},
      {"F1", "\x1bOP", 59, 0, 0, kF1},
      {"F4", "\x1bOS", 62, 0, 0, kF1 + 3},
      {"F5", "\x1b[15~", 63, 0, 0, kF1 + 4},
      {"F10", "\x1b[21~", 68, 0, 0, kF1 + 9},
      {"F11", "\x1b[23~", 133, 0, 0, kF11},
      {"F12", "\x1b[24~", 134, 0, 0, kF12},
      {"Shift-F1", "\x1b[1;2P", 84, 0, 0x02, kShiftF1},
      {"Shift-F1 (old xterm SS3)", "\x1bO2P", 84, 0, 0x02, kShiftF1},
      {"Ctrl-F1", "\x1b[1;5P", 94, 0, 0x04, kCtrlF1},
      {"Alt-F1", "\x1b[1;3P", 104, 0, 0x08, kAltF1},
      {"Shift-F3 (CSI R)", "\x1b[1;2R", 86, 0, 0x02, kShiftF1 + 2},
      {"Alt-F10", "\x1b[21;3~", 113, 0, 0x08, kAltF1 + 9},
      {"Shift-F11", "\x1b[23;2~", 135, 0, 0x02, kShiftF11},
      {"Shift-F12", "\x1b[24;2~", 136, 0, 0x02, kShiftF12},
      {"Ctrl-F11", "\x1b[23;5~", 137, 0, 0x04, kCtrlF11},
      {"Ctrl-F12", "\x1b[24;5~", 138, 0, 0x04, kCtrlF12},
      {"Alt-F11", "\x1b[23;3~", 139, 0, 0x08, kAltF11},
      {"Alt-F12", "\x1b[24;3~", 140, 0, 0x08, kAltF12},
      {"Ctrl-Shift-F5: Ctrl wins", "\x1b[15;6~", 98, 0, 0x06, kCtrlF1 + 4},
      {"rxvt Shift-F3", "\x1b[25~", 86, 0, 0x02, kShiftF1 + 2},
      {"Linux console F1", "\x1b[[A", 59, 0, 0, kF1},
      {"Linux console F5", "\x1b[[E", 63, 0, 0, kF1 + 4},
      {"keypad plus (application keypad)", "\x1bOk", 78, '+', 0, kPadPlus},
      {"keypad minus (application keypad)", "\x1bOm", 74, '-', 0, kPadMinus},
      {"keypad Del (application keypad, no Num Lock)", "\x1bOn", 83, 0, 0, kDel},
      {"keypad Enter (application keypad)", "\x1bOM", 28, 13, 0, kEnter},
      {"keypad Home (application keypad, no Num Lock)", "\x1bOw", 71, 0, 0, kHome},
      {"keypad Up (application keypad, no Num Lock)", "\x1bOx", 72, 0, 0, kUp},
      {"keypad PgUp (application keypad, no Num Lock)", "\x1bOy", 73, 0, 0, kPgUp},
      {"keypad Ins (application keypad, no Num Lock)", "\x1bOp", 82, 0, 0, kIns},
  });
}

// These combinations have scan codes of their own but no key code, so the keyboard unit answers
// kNoKey. The decoder must still deliver them as keystrokes. Where Ctrl and Alt are both held, Alt
// picks the scan code while the flags keep both: "\x1b[1;7A" has 7 - 1 = 6, Alt and Ctrl, which
// gives 152 with 0x0C and not Ctrl-Up's 141.
TEST(KeyDecode, PcExtendedCodesForCtrlAndAltWithCursorKeys) {
  ExpectKeys({
      {"Ctrl-Up", "\x1b[1;5A", 141, 0, 0x04, kNoKey},
      {"Ctrl-Down", "\x1b[1;5B", 145, 0, 0x04, kNoKey},
      {"Alt-Up", "\x1b[1;3A", 152, 0, 0x08, kNoKey},
      {"Alt-Down", "\x1b[1;3B", 160, 0, 0x08, kNoKey},
      {"Alt-Left", "\x1b[1;3D", 155, 0, 0x08, kNoKey},
      {"Alt-Right", "\x1b[1;3C", 157, 0, 0x08, kNoKey},
      {"Alt-Home", "\x1b[1;3H", 151, 0, 0x08, kNoKey},
      {"Alt-End", "\x1b[1;3F", 159, 0, 0x08, kNoKey},
      {"Alt-PgUp", "\x1b[5;3~", 153, 0, 0x08, kNoKey},
      {"Alt-PgDn", "\x1b[6;3~", 161, 0, 0x08, kNoKey},
      {"Ctrl-Ins", "\x1b[2;5~", 146, 0, 0x04, kNoKey},
      {"Ctrl-Del", "\x1b[3;5~", 147, 0, 0x04, kNoKey},
      {"Alt-Ins", "\x1b[2;3~", 162, 0, 0x08, kNoKey},
      {"Alt-Del", "\x1b[3;3~", 163, 0, 0x08, kNoKey},
      {"Ctrl-Tab", "\x1b[27;5;9~", 148, 0, 0x04, kNoKey},
      {"Alt-Esc", "\x1b[27;3;27~", 1, 0, 0x08, kNoKey},
      {"Ctrl-Alt-Up: Alt wins", "\x1b[1;7A", 152, 0, 0x0C, kNoKey},
  });
}

// The results must equal those of the xterm forms, so Ctrl-PgDn is 118 here too. Modifiers can
// come from two places and have to be combined: 25 already stands for Shift-F3, and the final ^
// adds Ctrl, giving 94 + 2 = 96 with flags 0x06. A lower-case final letter means Shift, so Esc
// before "\x1b[a" yields Alt and Shift, 0x0A.
TEST(KeyDecode, RxvtModifiedKeys) {
  ExpectKeys({
      // The final byte says the modifiers: $ Shift, ^ Ctrl, @ Ctrl and Shift.
      {"Ctrl-PgDn", "\x1b[6^", 118, 0, 0x04, kCtrlPgDn},
      {"Ctrl-PgUp", "\x1b[5^", 132, 0, 0x04, kCtrlPgUp},
      {"Ctrl-Home", "\x1b[7^", 119, 0, 0x04, kCtrlHome},
      {"Ctrl-End", "\x1b[8^", 117, 0, 0x04, kCtrlEnd},
      {"Shift-Del", "\x1b[3$", 83, 0, 0x02, kDel},
      {"Shift-Home", "\x1b[7$", 71, 0, 0x02, kHome},
      {"Ctrl-Shift-Home", "\x1b[7@", 119, 0, 0x06, kCtrlHome},
      {"Ctrl-F1", "\x1b[11^", 94, 0, 0x04, kCtrlF1},
      {"Ctrl-F10", "\x1b[21^", 103, 0, 0x04, kCtrlF1 + 9},
      {"Ctrl-F12", "\x1b[24^", 138, 0, 0x04, kCtrlF12},
      {"Shift-F11", "\x1b[23$", 135, 0, 0x02, kShiftF11},
      {"Shift-F12", "\x1b[24$", 136, 0, 0x02, kShiftF12},
      {"Ctrl-Shift-F3", "\x1b[25^", 96, 0, 0x06, kCtrlF1 + 2},
      {"Ctrl-Shift-F12", "\x1b[24@", 138, 0, 0x06, kCtrlF12},
      // Alt: Esc before the whole sequence.
      {"Alt-PgDn", "\x1b\x1b[6~", 161, 0, 0x08, kNoKey},
      {"Alt-Up", "\x1b\x1b[A", 152, 0, 0x08, kNoKey},
      {"Alt-Up (application cursor keys)", "\x1b\x1bOA", 152, 0, 0x08, kNoKey},
      {"Alt-F1", "\x1b\x1b[11~", 104, 0, 0x08, kAltF1},
      {"Alt-F12", "\x1b\x1b[24~", 140, 0, 0x08, kAltF12},
      {"Alt-Shift-Up", "\x1b\x1b[a", 152, 0, 0x0A, kNoKey},
      {"Alt-Ctrl-PgDn", "\x1b\x1b[6^", 161, 0, 0x0C, kNoKey},
  });
}

// The form is 27, the modifier parameter, then the character code. In "\x1b[27;6;65~", 6 - 1 = 5
// is Ctrl and Shift, and 65 is the A key, so the result is character 1 with flags 0x06. Ctrl-Enter
// must give 10 and Ctrl-Backspace 127, which sets them apart from the plain keys' 13 and 8. Ctrl-[
// keeps scan code 26 although its character 27 reads as kEsc. The CSI u form puts the character
// code first.
TEST(KeyDecode, ModifyOtherKeys) {
  ExpectKeys({
      {"Ctrl-Enter", "\x1b[27;5;13~", 28, 10, 0x04, kCtrlEnter},
      {"Ctrl-A", "\x1b[27;5;97~", 30, 1, 0x04, kCtrlA},
      {"Ctrl-Shift-A", "\x1b[27;6;65~", 30, 1, 0x06, kCtrlA},
      {"Shift-A", "\x1b[27;2;65~", 30, 'A', 0x02, kOtherChar},
      {"Alt-q", "\x1b[27;3;113~", 16, 0, 0x08, kAltQ},
      {"Alt-equals", "\x1b[27;3;61~", 131, 0, 0x08, kAltEquals},
      {"Shift-Tab", "\x1b[27;2;9~", 15, 0, 0x02, kShiftTab},
      {"Ctrl-Backspace", "\x1b[27;5;127~", 14, 127, 0x04, kCtrlBackspace},
      {"Ctrl-[", "\x1b[27;5;91~", 26, 27, 0x04, kEsc},
      {"Ctrl-6", "\x1b[27;5;54~", 7, 30, 0x04, kCtrlCaret},
      {"Ctrl-1: no PC form, the digit", "\x1b[27;5;49~", 2, '1', 0x04, kNumericChar},
      {"xterm CSI u form, Ctrl-a", "\x1b[97;5u", 30, 1, 0x04, kCtrlA},
  });
}

// The modifier parameter also carries the locks, 64 for Caps Lock and 128 for Num Lock: 133 - 1 =
// 132 is Num Lock and Ctrl, flags 0x24. Shift and Caps Lock cancel each other on letters, even
// when the terminal reports the shifted key. On the keypad Shift and Num Lock cancel too: 57407
// with 130 has both and gives Up, while Home with Shift alone types '7'. Ctrl overrides this, so
// Home with Ctrl and Shift stays Ctrl-Home.
TEST(KeyDecode, KittyKeyboardProtocol) {
  ExpectKeys({
      {"a", "\x1b[97u", 30, 'a', 0, kOtherChar},
      {"Shift-a with the shifted key", "\x1b[97:65;2u", 30, 'A', 0x02, kOtherChar},
      {"Shift-a without it", "\x1b[97;2u", 30, 'A', 0x02, kOtherChar},
      {"Shift-1 without it", "\x1b[49;2u", 2, '!', 0x02, kOtherChar},
      {"a with Caps Lock", "\x1b[97;65u", 30, 'A', 0x40, kOtherChar},
      {"Shift-a with Caps Lock", "\x1b[97:65;66u", 30, 'a', 0x42, kOtherChar},
      {"a with its text", "\x1b[97;1;97u", 30, 'a', 0, kOtherChar},
      {"a umlaut with its text", "\x1b[228;1;228u", 0, 0x84, 0, kOtherChar},
      {"Ctrl-a", "\x1b[97;5u", 30, 1, 0x04, kCtrlA},
      {"Ctrl-a with Num Lock", "\x1b[97;133u", 30, 1, 0x24, kCtrlA},
      {"Alt-q", "\x1b[113;3u", 16, 0, 0x08, kAltQ},
      {"Alt-m", "\x1b[109;3u", 50, 0, 0x08, kAltZ + 6},
      {"Alt-9", "\x1b[57;3u", 128, 0, 0x08, kAlt1 + 8},
      {"Esc", "\x1b[27u", 1, 27, 0, kEsc},
      {"Enter", "\x1b[13u", 28, 13, 0, kEnter},
      {"Ctrl-Enter", "\x1b[13;5u", 28, 10, 0x04, kCtrlEnter},
      {"Shift-Tab", "\x1b[9;2u", 15, 0, 0x02, kShiftTab},
      {"Backspace", "\x1b[127u", 14, 8, 0, kBackspace},
      {"Ctrl-Backspace", "\x1b[127;5u", 14, 127, 0x04, kCtrlBackspace},
      {"space", "\x1b[32u", 57, ' ', 0, kSpace},
      {"main-block plus", "\x1b[61:43;2u", 13, '+', 0x02, kNumericChar},
      {"keypad plus, Num Lock off", "\x1b[57413u", 78, '+', 0, kPadPlus},
      {"keypad plus, Num Lock on", "\x1b[57413;129u", 78, '+', 0x20, kNumericChar},
      {"keypad plus, Num Lock and Shift", "\x1b[57413;130u", 78, '+', 0x22, kPadPlus},
      {"keypad plus, Shift only", "\x1b[57413;2u", 78, '+', 0x02, kNumericChar},
      {"keypad minus, Num Lock on", "\x1b[57412;129u", 74, '-', 0x20, kNumericChar},
      {"keypad minus, Num Lock off", "\x1b[57412u", 74, '-', 0, kPadMinus},
      {"keypad dot, Num Lock on", "\x1b[57409;129u", 83, '.', 0x20, kNumericChar},
      {"keypad 0, Num Lock on", "\x1b[57399;129u", 82, '0', 0x20, kNumericChar},
      {"keypad 8 with Shift", "\x1b[57407;130u", 72, 0, 0x22, kUp},
      {"keypad Left (Num Lock off)", "\x1b[57417u", 75, 0, 0, kLeft},
      // Shift without Num Lock types the digit, as Num Lock without Shift does.
      {"keypad Home with Shift", "\x1b[57423;2u", 71, '7', 0x02, kNumericChar},
      {"keypad Delete with Shift", "\x1b[57426;2u", 83, '.', 0x02, kNumericChar},
      {"keypad Home with Shift and Num Lock", "\x1b[57423;130u", 71, 0, 0x22, kHome},
      {"keypad Home with Ctrl and Shift", "\x1b[57423;6u", 119, 0, 0x06, kCtrlHome},
      {"keypad Delete", "\x1b[57426u", 83, 0, 0, kDel},
      {"Ctrl-PrtSc", "\x1b[57361;5u", 114, 0, 0x04, kCtrlPrtSc},
      {"keypad Enter", "\x1b[57414u", 28, 13, 0, kEnter},
      {"keypad divide", "\x1b[57410;129u", 53, '/', 0x20, kSlash},
      {"Up with Num Lock", "\x1b[1;129A", 72, 0, 0x20, kUp},
      {"Ctrl-Left", "\x1b[1;5D", 115, 0, 0x04, kCtrlLeft},
      {"F3", "\x1b[13~", 61, 0, 0, kF1 + 2},
      {"Ctrl-F5", "\x1b[15;5~", 98, 0, 0x04, kCtrlF1 + 4},
      {"Shift-F12 with Caps Lock", "\x1b[24;66~", 136, 0, 0x42, kShiftF12},
      {"key repeat is a key press", "\x1b[97;1:2u", 30, 'a', 0, kOtherChar},
  });
}

// Sequences that type nothing must still be consumed whole, or their tail would appear as typed
// characters. Some are dropped without a trace, such as key releases and modifiers pressed alone.
// Others are answers from the terminal, which arrive in the same stream as the keys and are
// reported as events of another kind. The huge parameter checks that a number too large to store
// does not turn into some valid key.
TEST(KeyDecode, SequencesWithoutAKeystroke) {
  const struct {
    const char* Name;
    std::string_view Bytes;
    // An int and not the enum, so that -1 can stand beside the event kinds.
    int Kind;                        // -1: nothing at all
    // Taken from the first parameter, so "\x1b[>83;40900;0c" gives 83, and 0 when the parameter is
    // missing.
    std::uint32_t TerminalType = 0;  // of a kTerminalType answer
  } cases[] = {
      {"left Shift pressed alone", "\x1b[57441;2u", -1},
      {"Caps Lock pressed alone", "\x1b[57358;65u", -1},
      {"a key release", "\x1b[97;1:3u", -1},
      {"release of Up", "\x1b[1;1:3A", -1},
      {"F13", "\x1b[57376u", -1},
      {"PrtSc", "\x1b[57361u", -1},
      {"Shift-PrtSc", "\x1b[57361;2u", -1},
      {"Alt-PrtSc (SysRq)", "\x1b[57361;3u", -1},
      {"bracketed paste start", "\x1b[200~", -1},
      {"focus in", "\x1b[I", -1},
      {"an intermediate byte", "\x1b[2 q", -1},
      {"an intermediate byte after a private leader", "\x1b[?2$x", -1},
      {"Linux console, not F1-F5", "\x1b[[Z", -1},
      {"huge parameter", "\x1b[99999999999999999999u", -1},
      {"kitty answer", "\x1b[?1u", KeyEvent::kKittyFlags},
      {"device attributes", "\x1b[?62;22c", KeyEvent::kDeviceAttributes},
      {"secondary device attributes of kitty", "\x1b[>1;4000;21c", KeyEvent::kTerminalType, 1},
      {"secondary device attributes of GNU screen", "\x1b[>83;40900;0c", KeyEvent::kTerminalType,
       83},
      {"secondary device attributes of tmux", "\x1b[>84;0;0c", KeyEvent::kTerminalType, 84},
      {"secondary device attributes without a type", "\x1b[>c", KeyEvent::kTerminalType, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<KeyEvent> events;
    std::string followed = std::string(c.Bytes) + "z";
    EXPECT_EQ(DecodeInput(followed, true, events), followed.size());
    std::size_t answers = c.Kind < 0 ? 0 : 1;
    // The answer, if there is one, plus the letter. The exact count catches both a leaked
    // character and a lost event, and it makes the indexing below valid.
    ASSERT_EQ(events.size(), answers + 1);
    if (answers == 1) {
      EXPECT_EQ(events[0].Kind, c.Kind);
      // Compared for every kind of answer, so the kitty and device attributes rows also require
      // that the field stays 0.
      EXPECT_EQ(events[0].TerminalType, c.TerminalType);
    }
    EXPECT_EQ(events.back().Kind, KeyEvent::kKey);
    EXPECT_EQ(events.back().Key.Character, 'z');
  }
}

// The start of an answer, whole or cut off, is told from the start of a key.
TEST(KeyDecode, AnswersAreToldFromKeysByTheirStart) {
  // What decides is a question mark or greater-than sign right after Esc [. An answer cut off at
  // that point is already recognised, whereas Esc [ alone could still become a key.
  const struct {
    const char* Name;
    std::string_view Bytes;
    bool Answer;
  } cases[] = {
      {"a kitty answer cut after its leader", "\x1b[?", true},
      {"a device attributes answer cut in its parameters", "\x1b[?62;2", true},
      {"a whole answer", "\x1b[?62;22c", true},
      {"a terminal type answer cut after its leader", "\x1b[>", true},
      {"CSI alone (Alt-[ or any key's start)", "\x1b[", false},
      {"Esc alone", "\x1b", false},
      {"a cursor key", "\x1b[1;5D", false},
      {"a kitty key", "\x1b[97;5u", false},
      {"SS3 with a question mark", "\x1bO?", false},
      {"a question mark typed", "?", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(BeginsAnswer(c.Bytes), c.Answer);
  }
}

// Each row is decoded in two steps, as a reader of the terminal would do it. While more input may
// come, an unfinished sequence must be left unused. Once the input has ended, what was left
// becomes keys or is dropped. For "ab" followed by Esc [, the first call uses 2 bytes and gives 2
// keys, and the second turns the remaining Esc [ into Alt-[, 1 key.
TEST(KeyDecode, IncompleteInputWaitsUnlessItHasEnded) {
  const struct {
    const char* Name;
    std::string_view Bytes;
    std::size_t UsedWhileWaiting;
    std::size_t KeysWhileWaiting;
    // Zero where the rest can be no key by itself, such as a CSI cut off in its parameters or half
    // of a UTF-8 character.
    std::size_t KeysAtEnd;  // keys from the rest once the input has ended
  } cases[] = {
      {"lone Esc", "\x1b", 0, 0, 1},
      {"CSI cut off", "\x1b[1;5", 0, 0, 0},
      {"SS3 cut off", "\x1bO", 0, 0, 1},
      {"UTF-8 cut off", "\xc3", 0, 0, 0},
      {"keys, then a cut-off CSI", "ab\x1b[", 2, 2, 1},
      {"Linux console F key cut off", "\x1b[[", 0, 0, 0},
      {"Esc Esc: two keys, unless a sequence follows", "\x1b\x1b", 0, 0, 2},
      {"Esc before a cut-off sequence", "\x1b\x1b[1;", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<KeyEvent> events;
    std::size_t used = DecodeInput(c.Bytes, false, events);
    EXPECT_EQ(used, c.UsedWhileWaiting);
    EXPECT_EQ(events.size(), c.KeysWhileWaiting);
    // Cleared so that the next count covers the second call alone.
    events.clear();
    // With the input ended nothing may be held back, even when the remaining bytes produce no key.
    EXPECT_EQ(DecodeInput(c.Bytes.substr(used), true, events), c.Bytes.size() - used);
    EXPECT_EQ(events.size(), c.KeysAtEnd);
  }
}

TEST(KeyDecode, BrokenSequencesAreDroppedNotTyped) {
  std::vector<KeyEvent> events;
  // A control byte breaks off a CSI: the CSI goes, the control byte is a key.
  std::string_view broken = "\x1b[1;\x01";
  EXPECT_EQ(DecodeInput(broken, true, events), broken.size());
  ASSERT_EQ(events.size(), 1u);
  // Character 1 is Ctrl-A, so the byte that broke the sequence is neither lost nor taken as part
  // of it.
  EXPECT_EQ(events[0].Key.Character, 1);

  // An endless parameter string is dropped without typing any of it.
  events.clear();
  std::string endless = "\x1b[" + std::string(300, '1') + "~q";
  EXPECT_EQ(DecodeInput(endless, true, events), endless.size());
  // Checks just that no parameter digit was typed. How many events the tail "~q" produces is left
  // open.
  for (const KeyEvent& event : events) EXPECT_NE(event.Key.Character, '1');

  // Invalid UTF-8 types nothing.
  events.clear();
  // 0xC3 announces a second byte, but '(' cannot continue a UTF-8 character. It must be decoded as
  // a key and not be swallowed along with the broken lead byte.
  EXPECT_EQ(DecodeInput("\xff\xc3(", true, events), 3u);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Key.Character, '(');
}

// A paste or fast typing can deliver several keys in one read, each in a different form, and they
// must come out separately and in order.
TEST(KeyDecode, SeveralKeysInOneRead) {
  std::vector<KeyEvent> events;
  // Up, Ctrl-Left, q, Alt-A and Enter. The literal is split before the a for the same reason as in
  // AltAsEscPrefix.
  std::string_view burst =
      "\x1b[A\x1b[1;5Dq\x1b"
      "a\r";
  // All bytes are used although more input may follow, because the last one, a carriage return, is
  // a complete key by itself.
  EXPECT_EQ(DecodeInput(burst, false, events), burst.size());
  // Keeps the loop below from reading past the end of events.
  ASSERT_EQ(events.size(), 5u);
  const std::uint8_t scans[] = {72, 115, 16, 30, 28};
  for (std::size_t i = 0; i < 5; i++) EXPECT_EQ(events[i].Key.ScanCode, scans[i]);
}

}  // namespace
