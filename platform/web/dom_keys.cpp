// Keyboard events of a web page to PC keystrokes: the event's `key` value names the key (or is
// the character it types), its `code` value tells the keypad apart; the PC keyboard's own
// table (pc.h) gives the keystroke.
#include <array>

#include "platform/web/web.h"

namespace platform::web {

namespace {

struct DomKeyRow {
  std::string_view Name;  // the event's value
  NamedKey Key;
};

// Keys by their `key` value.
constexpr DomKeyRow kDomKeys[] = {
    {"Escape", NamedKey::kEsc},     {"Enter", NamedKey::kEnter},
    {"Tab", NamedKey::kTab},        {"Backspace", NamedKey::kBackspace},
    {"ArrowUp", NamedKey::kUp},     {"ArrowDown", NamedKey::kDown},
    {"ArrowLeft", NamedKey::kLeft}, {"ArrowRight", NamedKey::kRight},
    {"Clear", NamedKey::kBegin},  // the keypad's 5 without Num Lock
    {"Home", NamedKey::kHome},      {"End", NamedKey::kEnd},
    {"PageUp", NamedKey::kPgUp},    {"PageDown", NamedKey::kPgDn},
    {"Insert", NamedKey::kIns},     {"Delete", NamedKey::kDel},
    {"F1", NamedKey::kF1},          {"F2", NamedKey::kF2},
    {"F3", NamedKey::kF3},          {"F4", NamedKey::kF4},
    {"F5", NamedKey::kF5},          {"F6", NamedKey::kF6},
    {"F7", NamedKey::kF7},          {"F8", NamedKey::kF8},
    {"F9", NamedKey::kF9},          {"F10", NamedKey::kF10},
    {"F11", NamedKey::kF11},        {"F12", NamedKey::kF12},
};

// Keypad keys by their `code` value, for when they type a character (Num Lock on, or the keys
// that always do). Without Num Lock the digits report the cursor key they stand for as `key`.
constexpr DomKeyRow kDomKeypad[] = {
    {"Numpad0", NamedKey::kPad0},
    {"Numpad1", NamedKey::kPad1},
    {"Numpad2", NamedKey::kPad2},
    {"Numpad3", NamedKey::kPad3},
    {"Numpad4", NamedKey::kPad4},
    {"Numpad5", NamedKey::kPad5},
    {"Numpad6", NamedKey::kPad6},
    {"Numpad7", NamedKey::kPad7},
    {"Numpad8", NamedKey::kPad8},
    {"Numpad9", NamedKey::kPad9},
    {"NumpadDecimal", NamedKey::kPadDecimal},
    {"NumpadDivide", NamedKey::kPadDivide},
    {"NumpadMultiply", NamedKey::kPadMultiply},
    {"NumpadSubtract", NamedKey::kPadMinus},
    {"NumpadAdd", NamedKey::kPadPlus},
    {"NumpadEnter", NamedKey::kPadEnter},
    {"NumpadEqual", NamedKey::kPadEqual},
};

template <std::size_t N>
const DomKeyRow* Find(const DomKeyRow (&rows)[N], std::string_view name) {
  for (const DomKeyRow& row : rows) {
    if (row.Name == name) return &row;
  }
  return nullptr;
}

// The one code point a `key` value of a character key holds; false for names and for
// sequences.
bool SingleCodePoint(std::string_view text, char32_t& code) {
  bool valid = false;
  return DecodeUtf8(text, code, valid) == text.size() && valid;
}

// The character the same US key types without Shift.
char32_t Unshifted(char32_t typed) {
  if (IsUpper(typed)) return typed - 'A' + 'a';
  for (char32_t c = 0x21; c < 0x7F; ++c) {
    if (c != typed && UsShifted(c) == typed) return c;
  }
  return typed;
}

int Packed(const KeyPress& press) {
  if (press.Key.ScanCode == 0 && press.Key.Character == 0) return -1;
  return press.Key.ScanCode << 16 | press.Key.Character << 8 | press.ShiftFlags;
}

}  // namespace

int PackedKeyOf(std::string_view key, std::string_view code, unsigned modifiers) {
  char32_t typed = 0;
  const bool typesCharacter = SingleCodePoint(key, typed);
  if (const DomKeyRow* pad = Find(kDomKeypad, code); pad != nullptr) {
    if (typesCharacter || pad->Key == NamedKey::kPadEnter) {
      return Packed(NamedKeyPress(pad->Key, modifiers));
    }
  }
  if (const DomKeyRow* named = Find(kDomKeys, key); named != nullptr) {
    return Packed(NamedKeyPress(named->Key, modifiers));
  }
  if (!typesCharacter || typed < 0x20 || typed == 0x7F) return -1;
  return Packed(TextKeyPress(typed, Unshifted(typed), modifiers));
}

}  // namespace platform::web
