// The US keyboard's main block: which key types each printable ASCII character, with and
// without Shift. The memory back end types texts with it, the terminal back end gives decoded
// characters their scan codes with it.
#include <string_view>

#include "platform/pc/pc.h"

namespace platform {

namespace {

// One row of keys: the characters without and with Shift, from the row's first scan code.
struct KeyRow {
  std::uint8_t FirstScan;
  std::string_view Plain;
  std::string_view Shifted;
};

constexpr KeyRow kUsKeyRows[] = {
    {2, "1234567890-=", "!@#$%^&*()_+"},    // digit row, scan codes 2-13
    {16, "qwertyuiop[]", "QWERTYUIOP{}"},   // top letter row, 16-27
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},  // home row, 30-41
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},    // bottom row, 43-53
};

}  // namespace

bool UsKeyOf(char32_t character, std::uint8_t& scanCode, bool& shifted) {
  if (character == U' ') {
    scanCode = kScanSpace;
    shifted = false;
    return true;
  }
  if (character < 0x21 || character > 0x7E) return false;
  auto c = static_cast<char>(character);
  for (const KeyRow& row : kUsKeyRows) {
    for (bool shift : {false, true}) {
      std::size_t at = (shift ? row.Shifted : row.Plain).find(c);
      if (at == std::string_view::npos) continue;
      scanCode = static_cast<std::uint8_t>(row.FirstScan + at);
      shifted = shift;
      return true;
    }
  }
  return false;
}

char32_t UsShifted(char32_t character) {
  if (character < 0x21 || character > 0x7E) return character;
  auto c = static_cast<char>(character);
  for (const KeyRow& row : kUsKeyRows) {
    std::size_t at = row.Plain.find(c);
    if (at != std::string_view::npos) return static_cast<unsigned char>(row.Shifted[at]);
  }
  return character;
}

}  // namespace platform
