// Draws the pages' icon from the tour's own font: the code page 437 up-and-down arrow (12h,
// for a sort program) in yellow on the blue of the tour's screens, each font pixel drawn as
// 2x2, in a 32x32 PNG (8-bit RGB, through zlib).
//   make_favicon OUT.png
#include <zlib.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/vga/vga.h"

namespace {

namespace vga = platform::vga;

constexpr int kSide = 32;                       // the icon is kSide x kSide pixels
constexpr int kZoom = 2;                        // icon pixels per font pixel, each way
constexpr int kLeft = (kSide - 8 * kZoom) / 2;  // the glyph's 8 columns, centred
constexpr int kTop = (kSide - vga::kCellHeight * kZoom) / 2;
constexpr unsigned char kGlyph = 0x12;  // the up-and-down arrow
constexpr int kInk = 14;                // yellow, of the VGA palette
constexpr int kPaper = 1;               // blue

void Put32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// One PNG chunk: its length, type, data and the CRC of type and data.
void Chunk(std::string& png, const char* type, const std::string& data) {
  Put32(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  png += body;
  Put32(png, static_cast<std::uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// The icon's rows, each after its filter byte (0: none), three bytes a pixel.
std::string Rows() {
  const vga::Glyph& glyph = vga::kFont[kGlyph];
  std::string rows;
  for (int y = 0; y < kSide; ++y) {
    rows.push_back('\0');
    for (int x = 0; x < kSide; ++x) {
      const int column = (x - kLeft) / kZoom;
      const int row = (y - kTop) / kZoom;
      const bool inside = x >= kLeft && column < 8 && y >= kTop && row < vga::kCellHeight;
      const bool ink = inside && (glyph[row] >> (7 - column) & 1) != 0;
      const std::uint32_t colour = platform::kVgaPalette[ink ? kInk : kPaper];
      for (int shift = 16; shift >= 0; shift -= 8)
        rows.push_back(static_cast<char>(colour >> shift));
    }
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_favicon OUT.png\n";
    return 2;
  }
  const std::string rows = Rows();
  std::vector<Bytef> packed(compressBound(rows.size()));
  uLongf packedSize = packed.size();
  if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                rows.size(), Z_BEST_COMPRESSION) != Z_OK) {
    std::cerr << "make_favicon: zlib could not compress the icon\n";
    return 1;
  }
  std::string header;
  Put32(header, kSide);
  Put32(header, kSide);
  header += std::string{8, 2, 0, 0, 0};  // 8 bits a channel, RGB, deflate, no filter, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
  Chunk(png, "IEND", "");
  std::ofstream out(argv[1], std::ios::binary);
  out << png;
  out.close();
  if (!out) {
    std::cerr << "make_favicon: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
