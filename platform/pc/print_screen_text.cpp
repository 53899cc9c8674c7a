// Prints the text of a screen image file (its first 4000 bytes: the 80x25 cells) as the web
// page gives it to a screen reader and the plain-text tour writes it; their tests compare with
// it.
//   print_screen_text FILE
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "platform/pc/pc.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: print_screen_text FILE\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<unsigned char> cells;
  if (file) cells.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (cells.size() < platform::kScreenBytes) {
    std::cerr << "print_screen_text: " << argv[1] << " holds no 80x25 screen\n";
    return 1;
  }
  std::cout << platform::ScreenText(cells.data()) << '\n';
  return 0;
}
