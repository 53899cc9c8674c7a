// Builds the key-summary screen image: draws it with the screen library on the memory back end
// and writes the page's 4000 bytes of cells to the file named on the command line.
#include <fstream>
#include <iostream>

#include "keyboard/keyboard.h"
#include "platform/memory/memory.h"
#include "screen/screen.h"
#include "tutorial/tutorial.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_key_summary OUTPUT\n";
    return 2;
  }
  constexpr std::uint8_t kPage = 1;
  platform::ResetMemoryPlatform();
  platform::StartPlatform();
  keyboard::StartKeyboard();
  screen::InitScreenLibrary();
  screen::AllocatePages(kPage);
  tutorial::DrawKeySummary(kPage);

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(screen::PageTable[kPage]->Cells),
            sizeof screen::PageTable[kPage]->Cells);
  out.close();
  if (!out) {
    std::cerr << "make_key_summary: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
