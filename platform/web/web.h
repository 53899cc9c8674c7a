// The web back end's pure part: the page's keyboard events as PC keystrokes. No I/O, so it is
// tested natively.
#pragma once

#include <string>
#include <string_view>

#include "platform/pc/pc.h"

namespace platform::web {

// The keystroke of a keydown event, from its `key` and `code` values and the modifier bits
// held (kModShift, kModAlt, kModCtrl, kModCapsLock, kModNumLock), packed as
// scan code << 16 | character << 8 | shift flags; -1 when the key gives no PC keystroke (a
// modifier alone, a dead key, a key the PC keyboard does not have).
int PackedKeyOf(std::string_view key, std::string_view code, unsigned modifiers);

}  // namespace platform::web
