// The display in a grid of character cells: its place in a larger grid, the notice in a smaller
// one, the refusal of a device that cannot show it, the blinking's timing. Builds text, does no
// I/O.
#include "platform/pc/text_display.h"

#include <algorithm>

namespace platform {

DisplayPlacement PlacementIn(int columns, int rows) {
  return {(columns - kScreenCols) / 2, (rows - kScreenRows) / 2};
}

bool GridTooSmall(int columns, int rows) {
  return columns < kScreenCols || rows < kScreenRows;
}

std::array<std::string, kSizeNoticeLines> SizeNoticeLines(std::string_view device, int columns,
                                                          int rows) {
  const std::string size = std::to_string(columns) + " x " + std::to_string(rows);
  const std::string named(device);
  return {
      "This program needs a " + named + " of 80 x 25.",
      "This one is " + size + ".",
      "Make the window larger, or press Esc to leave.",
  };
}

bool BlinkVisibleAt(std::int64_t ms) {
  return (ms / kBlinkHalfPeriodMs) % 2 == 0;
}

int MsToBlinkChange(std::int64_t ms) {
  return static_cast<int>(kBlinkHalfPeriodMs - ms % kBlinkHalfPeriodMs);
}

bool AnyCellBlinks(const unsigned char* cells) {
  for (std::size_t i = 1; i < kScreenBytes; i += 2) {
    if (cells[i] & kBlinkBit) return true;
  }
  return false;
}

std::string RefusalText(std::string_view why, std::string_view program) {
  std::string text(why);
  text += "; ";
  text += program;
  text += ' ';
  text += kTextOption;
  text += " runs without one";
  return text;
}

}  // namespace platform
