// Prints screen image files for review: each file's characters, then its attributes.
//   show_screen FILE...
#include <fstream>
#include <iostream>
#include <iterator>

#include "test_support/text_pictures.h"

// Each file stands alone: one that cannot be opened or read, or is too short, is named on stderr
// and skipped, and the exit code becomes 1 while the rest still print.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: show_screen FILE...\n";
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "show_screen: cannot open " << argv[i] << "\n";
      status = 1;
      continue;
    }
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      std::cerr << "show_screen: cannot read " << argv[i] << "\n";
      status = 1;
      continue;
    }
    // Checked before the copy below, which indexes without bounds checks; bytes past the image's
    // size are ignored.
    if (bytes.size() < 4000) {
      std::cerr << "show_screen: " << argv[i] << " holds " << bytes.size()
                << " bytes, fewer than a screen's 4000\n";
      status = 1;
      continue;
    }
    test_support::ScreenImage image{};
    for (std::size_t n = 0; n < image.size(); ++n) image[n] = static_cast<std::uint8_t>(bytes[n]);
    std::cout << "== " << argv[i] << "\n" << test_support::ScreenPicture(image) << "\n";
  }
  return status;
}
