// A small program on the console back end for the console's end-to-end tests: it draws a known
// page straight into the display memory, then reads keys and logs each one, until 'q'.
//   console_probe PAGE [LOGFILE]
// PAGE: keys (an empty page), blink (a blinking word beside a still one), cursor (a tall cursor
// at column 10, row 5), error (a run-time error stop after drawing).
// The log gets one line per key: "scan character flags" (the shift flags as the program reads
// them, the machine's Insert bit included), and "exit chain" when the program's exit chain runs.
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace {

std::FILE* Log = nullptr;  // the key log; nullptr when none was asked for

void PutText(int column, int row, const std::string& text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    platform::PutCell(platform::DisplayMemory(), column + static_cast<int>(i), row,
                      static_cast<std::uint8_t>(text[i]), attribute);
  }
}

void LogExitChain() {
  if (Log == nullptr) return;
  std::fputs("exit chain\n", Log);
  std::fflush(Log);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string page = argc > 1 ? argv[1] : "keys";
  if (argc > 2) Log = std::fopen(argv[2], "w");
  platform::NameProgram("console_probe");
  platform::StartPlatform();
  platform::SetExitHandler(LogExitChain);
  PutText(0, 0, "probe " + page, 0x07);
  platform::SetCursorShape(platform::kCursorHiddenBit, platform::kCursorHiddenBit);
  if (page == "blink") {
    PutText(14, 7, "BLINK", 0x9E);  // blinking yellow on blue
    PutText(22, 7, "STILL", 0x1E);
  }
  if (page == "cursor") {
    platform::SetCursorShape(0, 7);
    platform::SetCursorPosition(0, 10, 5);
  }
  if (page == "error") platform::RunTimeError(203, "heap overflow");
  for (;;) {
    const platform::Keystroke key = platform::ReadKeystroke();
    const std::uint8_t flags = platform::ReadShiftFlags();
    if (Log != nullptr) {
      std::fprintf(Log, "%d %d %d\n", key.ScanCode, key.Character, flags);
      std::fflush(Log);
    }
    if (key.Character == 'q') platform::EndProgram(0);
  }
}
