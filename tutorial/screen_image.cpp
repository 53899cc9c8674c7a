// Screen images as pictures for review and for test failures: the characters as UTF-8 text and
// the attributes as a parallel grid of hex digits.
#include "tutorial/screen_image.h"

#include "platform/platform.h"

namespace tutorial {

namespace {

char HexDigit(int value) {
  return "0123456789ABCDEF"[value & 15];
}

// One grid of 25 rows of 80 characters, each cell given by the function of its two bytes.
template <typename CellText>
std::string Grid(const ScreenImage& image, CellText cellText) {
  std::string out;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      std::size_t cell = static_cast<std::size_t>(row * 80 + column) * 2;
      cellText(out, image[cell], image[cell + 1]);
    }
    out += '\n';
  }
  return out;
}

}  // namespace

std::string ScreenText(const ScreenImage& image) {
  return Grid(image, [](std::string& out, std::uint8_t character, std::uint8_t) {
    platform::AppendUtf8(out, platform::GlyphOf(character));
  });
}

std::string ScreenForegrounds(const ScreenImage& image) {
  return Grid(image, [](std::string& out, std::uint8_t, std::uint8_t attribute) {
    out += HexDigit(attribute);
  });
}

std::string ScreenBackgrounds(const ScreenImage& image) {
  return Grid(image, [](std::string& out, std::uint8_t, std::uint8_t attribute) {
    out += attribute < 16 ? '.' : HexDigit(attribute >> 4);
  });
}

std::string ScreenPicture(const ScreenImage& image) {
  std::string picture = ScreenText(image) + "\n" + ScreenForegrounds(image);
  std::string backgrounds = ScreenBackgrounds(image);
  if (backgrounds.find_first_not_of(".\n") != std::string::npos) picture += "\n" + backgrounds;
  return picture;
}

}  // namespace tutorial
