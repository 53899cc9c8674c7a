// Fuzz target for the terminal input decoder: any bytes, cut anywhere, must decode without
// fault, and input that has ended must be used up completely.
#include <cstdint>
#include <cstdlib>

#include "platform/terminal/terminal.h"

using namespace platform;
using namespace platform::terminal;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<KeyEvent> events;
  std::size_t used = DecodeInput(input, false, events);
  if (used > input.size()) std::abort();
  // The rest once the wait for more input is over.
  std::size_t rest = DecodeInput(input.substr(used), true, events);
  if (used + rest != input.size()) std::abort();
  for (const KeyEvent& event : events) {
    if (event.Kind == KeyEvent::kKey && event.Key.Character == 0x1B && event.Key.ScanCode != 1 &&
        event.Key.ScanCode != 26) {
      std::abort();  // character 27 only from the Esc key or Ctrl-[
    }
  }
  return 0;
}
