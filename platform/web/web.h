// The web back end's pure part: the page's keyboard events as PC keystrokes, and the display's
// text for the page's screen reader region. No I/O, so it is tested natively.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform::web {

// The keystroke of a keydown event, from its `key` and `code` values and the modifier bits
// held (kModShift, kModAlt, kModCtrl, kModCapsLock, kModNumLock), packed as
// scan code << 16 | character << 8 | shift flags; -1 when the key gives no PC keystroke (a
// modifier alone, a dead key, a key the PC keyboard does not have).
int PackedKeyOf(std::string_view key, std::string_view code, unsigned modifiers);

// The text of the 80x25 cells (character, attribute, row-major) as UTF-8, for reading aloud:
// one line per row that has any, each code page 437 character as its Unicode glyph, frame,
// shade and block characters (and the backdrop's dot, F9h) left out; every run of blanks and
// left-out characters between two characters kept is one space, none at either end of a line.
std::string ScreenText(const unsigned char* cells);

}  // namespace platform::web
