// The end of the tour: screen 20 brings back the emblem panel without its band, the band rises
// again, a last key is asked for, and the user's screen is wiped back in from the bottom up.
#include "keyboard/keyboard.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "tutorial/palette.h"
#include "tutorial/styled_text.h"
#include "tutorial/tutorial.h"

namespace tutorial {

namespace {

constexpr unsigned kBeforeRiseMs = 750;  // screen 20 stands still before the band rises
constexpr unsigned kRowStepMs = 15;      // each row of the rising band and of the wipe
constexpr unsigned kBeforePromptMs = 25;

// The final prompt flanks the panel's top edge.
constexpr TextBlock kPromptLeft{2, 1, 1, "\017PRESS ANY KEY"};
constexpr TextBlock kPromptRight{61, 1, 1, "\017TO RETURN TO \005DOS"};

void CopyRowFromPicture(std::uint8_t row) {
  screen::CopyBlock(1, row, 80, row, 1, row, kPicturePage, 0);
}

// The band rises from the panel's bottom edge until the display equals the title picture.
void RaiseBand() {
  for (std::uint8_t row = 24; row >= 20; --row) {
    screen::SetBlockAttr(22, row, 54, row, 0, kBand);
    platform::Delay(kRowStepMs);
  }
  for (std::uint8_t row = 19; row >= 10; --row) {
    CopyRowFromPicture(row);
    platform::Delay(kRowStepMs);
  }
  // The top of the band and the panel's bottom rows (coloured above) settle together.
  for (std::uint8_t row = 9; row >= 4; --row) {
    CopyRowFromPicture(row);
    CopyRowFromPicture(row + 15);
    platform::Delay(kRowStepMs);
  }
}

// The user's screen comes back one row at a time, from the bottom row up.
void WipeToUserScreen() {
  for (std::uint8_t row = 25; row >= 1; --row) {
    screen::CopyBlock(1, row, 80, row, 1, row, kUserPage, 0);
    platform::Delay(kRowStepMs);
  }
}

}  // namespace

void PrepareClosingScreen() {
  screen::CopyPage(kPicturePage, kDrawingPage);
  screen::SetBlockAttr(22, 4, 54, 21, kDrawingPage, kPanel);
  screen::SetBlockAttr(27, 6, 49, 19, kDrawingPage, kEmblem);
}

void RunClosing() {
  screen::CopyPage(kDrawingPage, 0);
  platform::Delay(kBeforeRiseMs);
  RaiseBand();
  platform::Delay(kBeforePromptMs);
  WriteBlock(0, kPromptLeft);
  WriteBlock(0, kPromptRight);
  keyboard::ReadKeyCode();  // any key goes on, Esc included
  WipeToUserScreen();
  LeaveTour();
}

}  // namespace tutorial
