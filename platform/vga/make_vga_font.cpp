// Converts an 8x16 PSF console font (gzip-compressed, with its Unicode table) into the code
// page 437 font of the VGA look, as C++ source. Each character takes the font's glyph for its
// Unicode code point; the characters the font has no glyph for take the hand-drawn ones.
//   make_vga_font FONT.psf.gz OUT.cpp
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/pc.h"
#include "platform/vga/drawn_glyphs.h"
#include "platform/vga/vga.h"

namespace {

namespace vga = platform::vga;

constexpr unsigned char kPsf1Magic[2] = {0x36, 0x04};
constexpr unsigned char kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr unsigned kPsf1Has512 = 0x01;            // PSF1 mode: 512 glyphs instead of 256
constexpr unsigned kPsf1HasTable = 0x02;          // PSF1 mode: a Unicode table follows the glyphs
constexpr unsigned kPsf2HasTable = 0x01;          // PSF2 flags: the same
constexpr std::uint16_t kPsf1Separator = 0xFFFF;  // ends one glyph's code points
constexpr std::uint16_t kPsf1Sequence = 0xFFFE;   // starts combining sequences (skipped)
constexpr unsigned char kPsf2Separator = 0xFF;
constexpr unsigned char kPsf2Sequence = 0xFE;

// A console font: its glyphs and the first glyph that shows each code point.
struct ConsoleFont {
  std::vector<vga::Glyph> Glyphs;
  std::map<char32_t, std::size_t> GlyphOf;
};

std::optional<std::string> ReadGzip(const char* path) {
  gzFile file = gzopen(path, "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
  const bool failed = got < 0;
  gzclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

unsigned Byte(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  return Byte(bytes, at) | Byte(bytes, at + 1) << 8 | Byte(bytes, at + 2) << 16 |
         static_cast<std::uint32_t>(Byte(bytes, at + 3)) << 24;
}

// Reads the glyphs (8 pixels wide, 16 rows) starting at `at`; false when they do not fit.
bool ReadGlyphs(const std::string& bytes, std::size_t at, std::size_t count, ConsoleFont& font) {
  if (at + count * vga::kCellHeight > bytes.size()) return false;
  font.Glyphs.resize(count);
  for (std::size_t g = 0; g < count; ++g) {
    for (std::size_t row = 0; row < vga::kCellHeight; ++row) {
      font.Glyphs[g][row] = static_cast<std::uint8_t>(bytes[at + g * vga::kCellHeight + row]);
    }
  }
  return true;
}

// The error, or nothing when the font was read.
std::optional<std::string> ParsePsf(const std::string& bytes, ConsoleFont& font) {
  if (bytes.size() >= 4 && Byte(bytes, 0) == kPsf1Magic[0] && Byte(bytes, 1) == kPsf1Magic[1]) {
    const unsigned mode = Byte(bytes, 2);
    if (Byte(bytes, 3) != vga::kCellHeight) return "the glyphs are not 16 rows high";
    if ((mode & kPsf1HasTable) == 0) return "the font has no Unicode table";
    const std::size_t count = (mode & kPsf1Has512) != 0 ? 512 : 256;
    if (!ReadGlyphs(bytes, 4, count, font)) return "the font is cut short";
    std::size_t at = 4 + count * vga::kCellHeight;
    bool inSequence = false;
    for (std::size_t glyph = 0; glyph < count && at + 1 < bytes.size(); at += 2) {
      const std::uint16_t code =
          static_cast<std::uint16_t>(Byte(bytes, at) | Byte(bytes, at + 1) << 8);
      if (code == kPsf1Separator) {
        ++glyph;
        inSequence = false;
      } else if (code == kPsf1Sequence) {
        inSequence = true;
      } else if (!inSequence) {
        font.GlyphOf.emplace(code, glyph);
      }
    }
    return std::nullopt;
  }
  if (bytes.size() >= 32 &&
      std::equal(kPsf2Magic, kPsf2Magic + 4, bytes.begin(),
                 [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); })) {
    const std::uint32_t headerSize = Le32(bytes, 8);
    const std::uint32_t flags = Le32(bytes, 12);
    const std::uint32_t count = Le32(bytes, 16);
    const std::uint32_t charSize = Le32(bytes, 20);
    if (Le32(bytes, 24) != vga::kCellHeight || Le32(bytes, 28) != 8 ||
        charSize != vga::kCellHeight) {
      return "the glyphs are not 8x16";
    }
    if ((flags & kPsf2HasTable) == 0) return "the font has no Unicode table";
    if (!ReadGlyphs(bytes, headerSize, count, font)) return "the font is cut short";
    std::size_t at = headerSize + static_cast<std::size_t>(count) * charSize;
    bool inSequence = false;
    for (std::size_t glyph = 0; glyph < count && at < bytes.size();) {
      const unsigned byte = Byte(bytes, at);
      if (byte == kPsf2Separator || byte == kPsf2Sequence) {
        ++at;
        if (byte == kPsf2Separator) ++glyph;
        inSequence = byte == kPsf2Sequence;
        continue;
      }
      char32_t code = 0;
      bool valid = false;
      const std::size_t length =
          platform::DecodeUtf8(std::string_view(bytes).substr(at), code, valid);
      if (length == 0) break;  // the table ends inside a character
      at += length;
      if (valid && !inSequence) font.GlyphOf.emplace(code, glyph);  // a broken one maps nothing
    }
    return std::nullopt;
  }
  return "not a PSF console font";
}

std::optional<vga::Glyph> DrawnGlyph(std::uint8_t character) {
  for (const vga::DrawnGlyph& drawn : vga::kDrawnGlyphs) {
    if (drawn.Character != character) continue;
    vga::Glyph glyph{};
    for (std::size_t row = 0; row < glyph.size(); ++row) {
      for (int x = 0; x < 8; ++x) {
        if (drawn.Rows[row][x] == '#') glyph[row] |= static_cast<std::uint8_t>(0x80 >> x);
      }
    }
    return glyph;
  }
  return std::nullopt;
}

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_vga_font FONT.psf.gz OUT.cpp\n";
    return 2;
  }
  std::optional<std::string> bytes = ReadGzip(argv[1]);
  if (!bytes) {
    std::cerr << "make_vga_font: cannot read " << argv[1] << "\n";
    return 1;
  }
  ConsoleFont font;
  if (std::optional<std::string> error = ParsePsf(*bytes, font)) {
    std::cerr << "make_vga_font: " << argv[1] << ": " << *error << "\n";
    return 1;
  }
  std::string out =
      "// Generated by make_vga_font from the console font Uni2-VGA16 (Debian "
      "console-setup-linux)\n"
      "// and the glyphs drawn in drawn_glyphs.h. Do not edit.\n"
      "#include \"platform/vga/vga.h\"\n\n"
      "namespace platform::vga {\n\n"
      "const std::array<Glyph, 256> kFont = {{\n";
  for (unsigned c = 0; c < 256; ++c) {
    const auto character = static_cast<std::uint8_t>(c);
    std::optional<vga::Glyph> glyph;
    if (auto found = font.GlyphOf.find(platform::GlyphOf(character)); found != font.GlyphOf.end()) {
      glyph = font.Glyphs[found->second];
    } else {
      glyph = DrawnGlyph(character);
    }
    if (!glyph) {
      std::cerr << "make_vga_font: no glyph for character " << Hex(c) << " (U+" << std::hex
                << static_cast<unsigned>(platform::GlyphOf(character)) << ")\n";
      return 1;
    }
    out += "    {{";
    for (std::size_t row = 0; row < glyph->size(); ++row) {
      out += (row == 0 ? "" : ", ") + Hex((*glyph)[row]);
    }
    out += "}},  // " + Hex(c) + " '" + platform::GlyphUtf8(character) + "'\n";
  }
  out += "}};\n\n}  // namespace platform::vga\n";
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out;
  if (!file.flush()) {
    std::cerr << "make_vga_font: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
