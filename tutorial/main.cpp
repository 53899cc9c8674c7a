// ordtour: the animated, paged introduction to the sort program ORD.
#include "keyboard/keyboard.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "tutorial/tutorial.h"

int main() {
  platform::StartPlatform();
  keyboard::StartKeyboard();
  screen::InitScreenLibrary();
  tutorial::RunTour();
}
