// Terminal input to PC keystrokes: plain bytes, UTF-8, Alt as an Esc prefix, the xterm CSI and
// SS3 sequences with modifier parameters, xterm's modifyOtherKeys form, the kitty keyboard
// protocol with its colon sub-parameters, and the Linux console's function keys. Each key
// becomes the (scan code, character) pair a PC keyboard gives for it, and its modifiers the
// shift-flags byte. Bytes in, keystrokes out; no I/O.
#include <iterator>
#include <optional>

#include "platform/terminal/terminal.h"

namespace platform::terminal {

namespace {

constexpr std::uint8_t kEscByte = 0x1B;

// The keys with a name, as the PC keyboard's table in pc.h knows them.
using Named = NamedKey;

// What a recognised sequence stands for.
enum class Action : std::uint8_t {
  kNamedKey,         // the row's key, modifiers in the second parameter
  kFunctionKey,      // CSI number ~ of a function key (kFunctionKeyNumbers), modifiers so too
  kKittyKey,         // CSI code[:shifted[:base]] ; mods[:event] ; text u
  kOtherKey,         // xterm modifyOtherKeys: CSI 27 ; mods ; code ~
  kKittyReply,       // CSI ? flags u: the terminal speaks the kitty protocol
  kTypeReply,        // CSI > type ; version ; ... c: secondary device attributes
  kAttributesReply,  // CSI ? ... c: primary device attributes
};

constexpr std::uint32_t kAnyNumber = 0xFFFFFFFF;

// Introducers: '[' CSI (ESC [), 'O' SS3 (ESC O), 'L' the Linux console's ESC [ [, and
// kCsiOrSs3 for a sequence that comes with either.
constexpr char kCsiOrSs3 = '*';

struct SequenceRow {
  char Introducer;
  char Leader;  // private-parameter leader ('?', '>'), 0 for none
  char Final;
  std::uint32_t Number;  // the first parameter (absent counts as 1), or kAnyNumber
  terminal::Action Action;
  Named Key;
  unsigned Modifiers;  // modifiers the sequence itself stands for
};

constexpr SequenceRow kSequences[] = {
    // Cursor keys and F1-F4: CSI in normal cursor mode (and with modifiers), SS3 in
    // application mode.
    {kCsiOrSs3, 0, 'A', 1, Action::kNamedKey, Named::kUp, 0},
    {kCsiOrSs3, 0, 'B', 1, Action::kNamedKey, Named::kDown, 0},
    {kCsiOrSs3, 0, 'C', 1, Action::kNamedKey, Named::kRight, 0},
    {kCsiOrSs3, 0, 'D', 1, Action::kNamedKey, Named::kLeft, 0},
    {kCsiOrSs3, 0, 'E', 1, Action::kNamedKey, Named::kBegin, 0},
    {kCsiOrSs3, 0, 'F', 1, Action::kNamedKey, Named::kEnd, 0},
    {kCsiOrSs3, 0, 'H', 1, Action::kNamedKey, Named::kHome, 0},
    {kCsiOrSs3, 0, 'P', 1, Action::kNamedKey, Named::kF1, 0},
    {kCsiOrSs3, 0, 'Q', 1, Action::kNamedKey, Named::kF2, 0},
    {kCsiOrSs3, 0, 'R', 1, Action::kNamedKey, Named::kF3, 0},
    {kCsiOrSs3, 0, 'S', 1, Action::kNamedKey, Named::kF4, 0},
    {'[', 0, 'G', 1, Action::kNamedKey, Named::kBegin, 0},        // Linux console keypad 5
    {'[', 0, 'Z', 1, Action::kNamedKey, Named::kTab, kModShift},  // back tab
    // The editing keypad: CSI number ~.
    {'[', 0, '~', 1, Action::kNamedKey, Named::kHome, 0},
    {'[', 0, '~', 2, Action::kNamedKey, Named::kIns, 0},
    {'[', 0, '~', 3, Action::kNamedKey, Named::kDel, 0},
    {'[', 0, '~', 4, Action::kNamedKey, Named::kEnd, 0},
    {'[', 0, '~', 5, Action::kNamedKey, Named::kPgUp, 0},
    {'[', 0, '~', 6, Action::kNamedKey, Named::kPgDn, 0},
    {'[', 0, '~', 7, Action::kNamedKey, Named::kHome, 0},  // rxvt
    {'[', 0, '~', 8, Action::kNamedKey, Named::kEnd, 0},   // rxvt
    {'[', 0, '~', 27, Action::kOtherKey, Named::kEsc, 0},
    {'[', 0, '~', kAnyNumber, Action::kFunctionKey, Named::kEsc, 0},  // the other numbers
    {'[', 0, 'u', kAnyNumber, Action::kKittyKey, Named::kEsc, 0},
    {'[', '?', 'u', kAnyNumber, Action::kKittyReply, Named::kEsc, 0},
    {'[', '>', 'c', kAnyNumber, Action::kTypeReply, Named::kEsc, 0},
    {'[', '?', 'c', kAnyNumber, Action::kAttributesReply, Named::kEsc, 0},
    // SS3: the keypad in application mode. Its digit keys come so only without Num Lock
    // (rxvt), so they are its cursor keys.
    {'O', 0, 'M', 1, Action::kNamedKey, Named::kPadEnter, 0},
    {'O', 0, 'X', 1, Action::kNamedKey, Named::kPadEqual, 0},
    {'O', 0, 'j', 1, Action::kNamedKey, Named::kPadMultiply, 0},
    {'O', 0, 'k', 1, Action::kNamedKey, Named::kPadPlus, 0},
    {'O', 0, 'm', 1, Action::kNamedKey, Named::kPadMinus, 0},
    {'O', 0, 'n', 1, Action::kNamedKey, Named::kDel, 0},
    {'O', 0, 'o', 1, Action::kNamedKey, Named::kPadDivide, 0},
    {'O', 0, 'p', 1, Action::kNamedKey, Named::kIns, 0},
    {'O', 0, 'q', 1, Action::kNamedKey, Named::kEnd, 0},
    {'O', 0, 'r', 1, Action::kNamedKey, Named::kDown, 0},
    {'O', 0, 's', 1, Action::kNamedKey, Named::kPgDn, 0},
    {'O', 0, 't', 1, Action::kNamedKey, Named::kLeft, 0},
    {'O', 0, 'u', 1, Action::kNamedKey, Named::kBegin, 0},
    {'O', 0, 'v', 1, Action::kNamedKey, Named::kRight, 0},
    {'O', 0, 'w', 1, Action::kNamedKey, Named::kHome, 0},
    {'O', 0, 'x', 1, Action::kNamedKey, Named::kUp, 0},
    {'O', 0, 'y', 1, Action::kNamedKey, Named::kPgUp, 0},
    // The Linux console's F1-F5.
    {'L', 0, 'A', 1, Action::kNamedKey, Named::kF1, 0},
    {'L', 0, 'B', 1, Action::kNamedKey, Named::kF2, 0},
    {'L', 0, 'C', 1, Action::kNamedKey, Named::kF3, 0},
    {'L', 0, 'D', 1, Action::kNamedKey, Named::kF4, 0},
    {'L', 0, 'E', 1, Action::kNamedKey, Named::kF5, 0},
};

// The numbers of CSI number ~ for the function keys F1-F20, in order (xterm, rxvt, the Linux
// console). A PC has F1-F12; rxvt and the Linux console send Shift with F3-F10 as F13-F20, so
// the key ten below one of those, with Shift, is its PC key.
constexpr std::uint32_t kFunctionKeyNumbers[] = {
    11, 12, 13, 14, 15, 17, 18, 19, 20, 21,  // F1-F10
    23, 24,                                  // F11, F12
    25, 26, 28, 29, 31, 32, 33, 34,          // F13-F20: Shift with F3-F10
};
constexpr int kPcFunctionKeys = 12;
constexpr int kShiftedFunctionKeyDistance = 10;
static_assert(static_cast<int>(Named::kF12) - static_cast<int>(Named::kF1) == kPcFunctionKeys - 1,
              "F1-F12 are consecutive NamedKey values");

// The forms in which rxvt sends a modified key as a sequence of its own rather than with a
// modifier parameter: another final byte. Each leads back to the key's plain row in
// kSequences, with the modifiers it stands for, as xterm's parameter would.
struct ModifiedFinalRow {
  char Introducer;
  char First, Last;  // the form's final bytes
  char Plain;        // the final of the plain sequence of First; those of the others follow
  unsigned Modifiers;
};

constexpr ModifiedFinalRow kModifiedFinals[] = {
    {'[', '$', '$', '~', kModShift},             // CSI number $: Shift with CSI number ~
    {'[', '^', '^', '~', kModCtrl},              // CSI number ^: Ctrl
    {'[', '@', '@', '~', kModCtrl | kModShift},  // CSI number @: Ctrl and Shift
    {'[', 'a', 'd', 'A', kModShift},             // CSI a-d: Shift with the cursor keys
    {'O', 'a', 'd', 'A', kModCtrl},              // SS3 a-d: Ctrl with the cursor keys
};

// Key numbers of the kitty protocol (and of modifyOtherKeys) that are named keys.
struct KeyNumberRow {
  std::uint32_t Number;
  Named Key;
};

constexpr KeyNumberRow kKeyNumbers[] = {
    {8, Named::kBackspace},  // some terminals send Backspace as character 8
    {9, Named::kTab},           {13, Named::kEnter},          {27, Named::kEsc},
    {127, Named::kBackspace},   {57399, Named::kPad0},        {57400, Named::kPad1},
    {57401, Named::kPad2},      {57402, Named::kPad3},        {57403, Named::kPad4},
    {57404, Named::kPad5},      {57405, Named::kPad6},        {57406, Named::kPad7},
    {57407, Named::kPad8},      {57408, Named::kPad9},        {57409, Named::kPadDecimal},
    {57410, Named::kPadDivide}, {57411, Named::kPadMultiply}, {57412, Named::kPadMinus},
    {57413, Named::kPadPlus},   {57414, Named::kPadEnter},    {57415, Named::kPadEqual},
    {57417, Named::kLeft},  // the keypad's cursor keys (Num Lock off)
    {57418, Named::kRight},     {57419, Named::kUp},          {57420, Named::kDown},
    {57421, Named::kPgUp},      {57422, Named::kPgDn},        {57423, Named::kHome},
    {57424, Named::kEnd},       {57425, Named::kIns},         {57426, Named::kDel},
    {57427, Named::kBegin},     {57361, Named::kPrintScreen},
};

// The kitty protocol's numbers of the keypad's cursor keys, and the digit each key types. A PC
// types the digit with Shift held while Num Lock is off (Shift turns Num Lock round); kitty
// reports that as the cursor key with Shift.
constexpr KeyNumberRow kKeypadDigitOfCursorKey[] = {
    {57417, Named::kPad4},       {57418, Named::kPad6}, {57419, Named::kPad8},
    {57420, Named::kPad2},       {57421, Named::kPad9}, {57422, Named::kPad3},
    {57423, Named::kPad7},       {57424, Named::kPad1}, {57425, Named::kPad0},
    {57426, Named::kPadDecimal}, {57427, Named::kPad5},
};

// Kitty's numbers for keys without a character of their own (modifier and lock keys, F13 and
// up, media keys) lie in this private-use range; those not in kKeyNumbers give no keystroke.
constexpr std::uint32_t kFirstFunctionalNumber = 57344;
constexpr std::uint32_t kLastFunctionalNumber = 63743;

/* --- Building keystrokes --- */

KeyEvent EventOf(KeyPress press) {
  KeyEvent event;
  event.Kind = KeyEvent::kKey;
  event.Key = press.Key;
  event.ShiftFlags = press.ShiftFlags;
  return event;
}

KeyEvent NamedKeyEvent(Named key, unsigned modifiers) {
  return EventOf(NamedKeyPress(key, modifiers));
}

// The keystroke of a key number's named key, if the PC gives one (none for PrtSc alone).
void PushNumberedKey(Named key, unsigned modifiers, std::vector<KeyEvent>& events) {
  const KeyPress press = NamedKeyPress(key, modifiers);
  if (press.Key.ScanCode != 0) events.push_back(EventOf(press));
}

KeyEvent TextKeyEvent(char32_t typed, char32_t base, unsigned modifiers) {
  return EventOf(TextKeyPress(typed, base, modifiers));
}

// A key that comes as one byte (0x00-0x7F, DEL being Backspace), with the modifiers added to
// it (Alt for an Esc prefix).
KeyEvent AsciiKeyEvent(std::uint8_t byte, unsigned modifiers) {
  if (byte == 0x7F) return NamedKeyEvent(Named::kBackspace, modifiers);
  return EventOf(AsciiKeyPress(byte, modifiers));
}

/* --- Parsing --- */

constexpr int kMaxParams = 4;
constexpr int kMaxSubParams = 4;
constexpr std::uint32_t kParamLimit = 0x110000;  // larger numbers are kept at this value

struct Params {
  char Leader = 0;
  bool HasIntermediate = false;
  std::uint32_t Value[kMaxParams][kMaxSubParams] = {};
  bool Present[kMaxParams][kMaxSubParams] = {};
  int Count = 0;  // parameters seen (a trailing empty one included)
};

Params ParseParams(std::string_view bytes) {
  Params p;
  std::size_t i = 0;
  if (!bytes.empty() && bytes[0] >= 0x3C && bytes[0] <= 0x3F) p.Leader = bytes[i++];
  int param = 0;
  int sub = 0;
  p.Count = 1;
  for (; i < bytes.size(); i++) {
    char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (param < kMaxParams && sub < kMaxSubParams) {
        std::uint32_t& v = p.Value[param][sub];
        v = v >= kParamLimit ? kParamLimit : v * 10 + static_cast<std::uint32_t>(c - '0');
        if (v > kParamLimit) v = kParamLimit;
        p.Present[param][sub] = true;
      }
    } else if (c == ';') {
      param++;
      sub = 0;
      p.Count++;
    } else if (c == ':') {
      sub++;
    } else if (c >= 0x20 && c <= 0x2F) {
      p.HasIntermediate = true;
    }
  }
  return p;
}

std::uint32_t ParamOr(const Params& p, int param, int sub, std::uint32_t fallback) {
  if (param >= kMaxParams || sub >= kMaxSubParams || !p.Present[param][sub]) return fallback;
  return p.Value[param][sub];
}

// Modifier bits from a modifier parameter (1 + bits; absent or 0 means none).
unsigned ModifiersOf(std::uint32_t parameter) {
  return parameter >= 1 ? (parameter - 1) & 0xFF : 0;
}

std::optional<Named> NamedOfNumber(std::uint32_t number) {
  for (const KeyNumberRow& row : kKeyNumbers) {
    if (row.Number == number) return row.Key;
  }
  return std::nullopt;
}

// The key of a kitty protocol report, or of xterm's CSI code;mods u form.
void KittyKey(const Params& p, unsigned extra, std::vector<KeyEvent>& events) {
  const std::uint32_t number = ParamOr(p, 0, 0, 0);
  const unsigned modifiers = ModifiersOf(ParamOr(p, 1, 0, 1)) | extra;
  if (ParamOr(p, 1, 1, 1) == 3) return;  // a key release
  if ((modifiers & (kModShift | kModCtrl | kModAlt | kModNumLock)) == kModShift) {
    for (const KeyNumberRow& row : kKeypadDigitOfCursorKey) {
      if (row.Number != number) continue;
      KeyPress press = NamedKeyPress(row.Key, 0);  // the digit, with Shift held
      press.ShiftFlags = ShiftFlagsOf(modifiers);
      events.push_back(EventOf(press));
      return;
    }
  }
  if (std::optional<Named> named = NamedOfNumber(number)) {
    PushNumberedKey(*named, modifiers, events);
    return;
  }
  if (number < 0x20) {
    events.push_back(AsciiKeyEvent(static_cast<std::uint8_t>(number), modifiers));
    return;
  }
  if (number >= kFirstFunctionalNumber && number <= kLastFunctionalNumber) return;
  if (number >= kParamLimit) return;
  char32_t typed = ParamOr(p, 2, 0, 0);
  if (typed < 0x20 || typed >= kParamLimit) {
    typed = number;
    if (modifiers & kModShift) typed = ParamOr(p, 0, 1, UsShifted(number));
    if (modifiers & kModCapsLock) {
      if (IsLower(typed))
        typed = typed - 'a' + 'A';
      else if (IsUpper(typed))
        typed = typed - 'A' + 'a';
    }
  }
  events.push_back(TextKeyEvent(typed, number, modifiers));
}

// xterm's modifyOtherKeys: CSI 27 ; mods ; code ~, code being the character typed.
void OtherKey(const Params& p, unsigned extra, std::vector<KeyEvent>& events) {
  const std::uint32_t code = ParamOr(p, 2, 0, 0);
  const unsigned modifiers = ModifiersOf(ParamOr(p, 1, 0, 1)) | extra;
  if (std::optional<Named> named = NamedOfNumber(code)) {
    PushNumberedKey(*named, modifiers, events);
  } else if (code < 0x20) {
    events.push_back(AsciiKeyEvent(static_cast<std::uint8_t>(code), modifiers));
  } else if (code < kFirstFunctionalNumber) {
    events.push_back(TextKeyEvent(code, code, modifiers));
  }
}

// The PC key of a function-key number (kFunctionKeyNumbers) and the modifiers its number
// stands for; false for another number.
bool FunctionKeyOf(std::uint32_t number, Named& key, unsigned& modifiers) {
  for (int i = 0; i < static_cast<int>(std::size(kFunctionKeyNumbers)); i++) {
    if (kFunctionKeyNumbers[i] != number) continue;
    const bool shifted = i >= kPcFunctionKeys;
    key = static_cast<Named>(static_cast<int>(Named::kF1) + i -
                             (shifted ? kShiftedFunctionKeyDistance : 0));
    modifiers = shifted ? kModShift : 0;
    return true;
  }
  return false;
}

// The key of a sequence, with the modifiers of its parameter added to those given (SS3 carries
// its modifier as its only parameter, CSI as its second); nothing for a key release.
void PushSequenceKey(char introducer, const Params& p, Named key, unsigned modifiers,
                     std::vector<KeyEvent>& events) {
  if (ParamOr(p, 1, 1, 1) == 3) return;  // a key release
  const std::uint32_t modParam = introducer == 'O' ? ParamOr(p, 0, 0, 1) : ParamOr(p, 1, 0, 1);
  events.push_back(NamedKeyEvent(key, ModifiersOf(modParam) | modifiers));
}

// One whole sequence; `extra` are modifiers it comes with (Alt for an Esc before it).
void Dispatch(char introducer, const Params& p, char final, unsigned extra,
              std::vector<KeyEvent>& events) {
  if (p.HasIntermediate) return;
  for (const ModifiedFinalRow& row : kModifiedFinals) {
    if (introducer == row.Introducer && p.Leader == 0 && final >= row.First && final <= row.Last) {
      final = static_cast<char>(row.Plain + (final - row.First));
      extra |= row.Modifiers;
      break;
    }
  }
  // SS3's only parameter is a modifier, never a key number.
  std::uint32_t number = introducer == 'O' ? 1 : ParamOr(p, 0, 0, 1);
  for (const SequenceRow& row : kSequences) {
    const bool introduced =
        row.Introducer == introducer ||
        (row.Introducer == kCsiOrSs3 && (introducer == '[' || introducer == 'O'));
    if (!introduced || row.Final != final || row.Leader != p.Leader) continue;
    if (row.Number != kAnyNumber && row.Number != number) continue;
    switch (row.Action) {
      case Action::kNamedKey:
        PushSequenceKey(introducer, p, row.Key, row.Modifiers | extra, events);
        return;
      case Action::kFunctionKey: {
        Named key = Named::kF1;
        unsigned modifiers = 0;
        if (FunctionKeyOf(number, key, modifiers)) {
          PushSequenceKey(introducer, p, key, modifiers | extra, events);
        }
        return;
      }
      case Action::kKittyKey:
        KittyKey(p, extra, events);
        return;
      case Action::kOtherKey:
        OtherKey(p, extra, events);
        return;
      case Action::kKittyReply:
        events.push_back(KeyEvent{KeyEvent::kKittyFlags, {}, 0});
        return;
      case Action::kTypeReply: {
        KeyEvent answer{KeyEvent::kTerminalType, {}, 0};
        answer.TerminalType = ParamOr(p, 0, 0, 0);
        events.push_back(answer);
        return;
      }
      case Action::kAttributesReply:
        events.push_back(KeyEvent{KeyEvent::kDeviceAttributes, {}, 0});
        return;
    }
  }
}

// One key (not an Esc sequence) at the front, with extra modifiers; 0 when incomplete.
std::size_t DecodeSimple(std::string_view in, bool atEnd, unsigned modifiers,
                         std::vector<KeyEvent>& events) {
  const auto byte = static_cast<unsigned char>(in[0]);
  if (byte < 0x80) {
    events.push_back(AsciiKeyEvent(byte, modifiers));
    return 1;
  }
  char32_t value = 0;
  bool valid = false;
  std::size_t length = DecodeUtf8(in, value, valid);
  if (length == 0) return atEnd ? in.size() : 0;
  if (valid) events.push_back(TextKeyEvent(value, value, modifiers));
  return length;
}

// A CSI or SS3 sequence whose introducer ends at `start`; 0 when incomplete.
std::size_t DecodeSequence(std::string_view in, std::size_t start, char introducer, bool atEnd,
                           unsigned extra, std::vector<KeyEvent>& events) {
  // rxvt's Shift form ends in '$', otherwise an intermediate byte; no answer the program asks
  // for has one without a private leader.
  const bool dollarEnds =
      introducer == '[' && !(start < in.size() && in[start] >= 0x3C && in[start] <= 0x3F);
  for (std::size_t i = start; i < in.size(); i++) {
    const auto c = static_cast<unsigned char>(in[i]);
    const bool parameter =
        introducer == 'O' ? (c >= '0' && c <= '9') || c == ';' : c >= 0x20 && c <= 0x3F;
    if ((c >= 0x40 && c <= 0x7E) || (c == '$' && dollarEnds)) {
      Dispatch(introducer, ParseParams(in.substr(start, i - start)), static_cast<char>(c), extra,
               events);
      return i + 1;
    }
    if (parameter) continue;
    return i;  // broken off by a byte that cannot belong to it: dropped up to there
  }
  return atEnd ? in.size() : 0;
}

// An item that starts with Esc, with extra modifiers; returns the bytes it used, 0 when
// incomplete.
std::size_t DecodeEscape(std::string_view in, bool atEnd, unsigned extra,
                         std::vector<KeyEvent>& events) {
  if (in.size() == 1) {
    if (!atEnd) return 0;
    events.push_back(NamedKeyEvent(Named::kEsc, extra));
    return 1;
  }
  const char second = in[1];
  if (second == '[') {
    if (in.size() == 2) {
      if (!atEnd) return 0;
      events.push_back(AsciiKeyEvent('[', kModAlt | extra));
      return 2;
    }
    if (in[2] == '[') {  // the Linux console's ESC [ [ letter
      if (in.size() == 3) return atEnd ? 3 : 0;
      Dispatch('L', Params{}, in[3], extra, events);
      return 4;
    }
    return DecodeSequence(in, 2, '[', atEnd, extra, events);
  }
  if (second == 'O') {
    if (in.size() == 2) {
      if (!atEnd) return 0;
      events.push_back(AsciiKeyEvent('O', kModAlt | extra));
      return 2;
    }
    return DecodeSequence(in, 2, 'O', atEnd, extra, events);
  }
  if (static_cast<unsigned char>(second) == kEscByte) {
    // Esc before a whole sequence is that key with Alt (rxvt's Alt with the cursor, editing
    // and function keys); Esc before anything else was pressed on its own.
    if (in.size() == 2 && !atEnd) return 0;
    if (in.size() > 2 && (in[2] == '[' || in[2] == 'O') && extra == 0) {
      std::size_t used = DecodeEscape(in.substr(1), atEnd, kModAlt, events);
      return used == 0 ? 0 : used + 1;
    }
    events.push_back(NamedKeyEvent(Named::kEsc, extra));
    return 1;
  }
  // Esc before a key: the key with Alt.
  std::size_t used = DecodeSimple(in.substr(1), atEnd, kModAlt | extra, events);
  return used == 0 ? 0 : used + 1;
}

// One item at the front of the input; returns the bytes it used, 0 when incomplete.
std::size_t DecodeOne(std::string_view in, bool atEnd, std::vector<KeyEvent>& events) {
  if (static_cast<unsigned char>(in[0]) != kEscByte) return DecodeSimple(in, atEnd, 0, events);
  return DecodeEscape(in, atEnd, 0, events);
}

}  // namespace

bool BeginsAnswer(std::string_view input) {
  if (input.size() < 3 || static_cast<unsigned char>(input[0]) != kEscByte || input[1] != '[') {
    return false;
  }
  for (const SequenceRow& row : kSequences) {
    if (row.Leader != 0 && row.Leader == input[2]) return true;
  }
  return false;
}

std::size_t DecodeInput(std::string_view input, bool atEnd, std::vector<KeyEvent>& events) {
  std::size_t used = 0;
  while (used < input.size()) {
    std::size_t step = DecodeOne(input.substr(used), atEnd, events);
    if (step == 0) break;
    used += step;
  }
  return used;
}

}  // namespace platform::terminal
