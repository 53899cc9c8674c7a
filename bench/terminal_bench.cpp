// Benchmark of the terminal back end's output (not a test): bytes written and CPU time per
// update for a full-page change and for a 40-cell change, in each colour tier, against the
// minimum (the changed cells' glyphs plus one colour change wherever the colours change).
//   terminal_bench [iterations]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminal/terminal.h"

using namespace platform;
using namespace platform::terminal;

namespace {

// A page like the tour's: a frame of double lines, lines of text in a few colours, a dotted
// backdrop. `variant` changes every character and attribute.
Frame SamplePage(int variant) {
  Frame frame;
  const std::uint8_t backdrop = variant == 0 ? 0x13 : 0x31;
  for (int row = 0; row < kScreenRows; row++) {
    for (int col = 0; col < kScreenCols; col++)
      PutCell(frame.Cells.data(), col, row, variant == 0 ? 0xFA : 0xB1, backdrop);
  }
  for (int col = 4; col < 76; col++) {
    PutCell(frame.Cells.data(), col, 2, 0xCD, variant == 0 ? 0x1E : 0x4F);
    PutCell(frame.Cells.data(), col, 22, 0xCD, variant == 0 ? 0x1E : 0x4F);
  }
  const std::string text = variant == 0
                               ? "Sorting a file by columns: the template says which ones."
                               : "THE PARAMETERS: WHICH COLUMNS COUNT, AND IN WHAT ORDER!!";
  for (int row = 4; row < 21; row++) {
    std::uint8_t attribute = static_cast<std::uint8_t>(variant == 0 ? (row % 3 == 0 ? 0x1F : 0x17)
                                                                    : (row % 3 == 0 ? 0x5E : 0x53));
    for (std::size_t i = 0; i < text.size(); i++) {
      PutCell(frame.Cells.data(), 8 + static_cast<int>(i), row, static_cast<std::uint8_t>(text[i]),
              attribute);
    }
  }
  return frame;
}

// How a monochrome display shows an attribute: -1 hidden, else bits 1 bold, 2 underline,
// 4 reverse.
int MonochromeLook(int attribute) {
  if ((attribute & 0x77) == 0) return -1;
  if ((attribute & 0x77) == 0x70) return 4;
  return ((attribute & 0x07) == 1 ? 2 : 0) | ((attribute & 0x08) ? 1 : 0);
}

// The least that has to go to the terminal: the glyphs of the changed cells and, where the
// colours change from one changed cell to the next, the shortest SGR for the new colours (on
// a monochrome display: for the new attributes, reset included).
std::size_t Minimum(const Frame& before, const Frame& after, ColourTier tier) {
  std::size_t bytes = 0;
  int lastLook = -1;
  for (std::size_t i = 0; i < kScreenBytes; i += 2) {
    if (before.Cells[i] == after.Cells[i] && before.Cells[i + 1] == after.Cells[i + 1]) continue;
    const int attribute = after.Cells[i + 1] & 0x7F;
    const bool mono = tier == ColourTier::kMonochrome;
    if (mono) {
      // A monochrome cell whose glyph and attributes look the same needs nothing.
      const int look = MonochromeLook(attribute);
      const char32_t glyph = look < 0 ? U' ' : GlyphOf(after.Cells[i]);
      const int lookBefore = MonochromeLook(before.Cells[i + 1] & 0x7F);
      const char32_t glyphBefore = lookBefore < 0 ? U' ' : GlyphOf(before.Cells[i]);
      if (look == lookBefore && glyph == glyphBefore) continue;
      std::string bytesOfGlyph;
      AppendUtf8(bytesOfGlyph, glyph);
      bytes += bytesOfGlyph.size();
      const int pen = look < 0 ? 0 : look;
      if (pen == lastLook) continue;
      // "ESC [ 0 m" plus ";1", ";4", ";7" for bold, underline, reverse.
      bytes += 4 + 2 * static_cast<std::size_t>(__builtin_popcount(static_cast<unsigned>(pen)));
      lastLook = pen;
      continue;
    }
    std::string glyph;
    AppendUtf8(glyph, GlyphOf(after.Cells[i]));
    bytes += glyph.size();
    if (attribute == lastLook) continue;
    const bool foreground = lastLook < 0 || (attribute & 0x0F) != (lastLook & 0x0F);
    const bool background = lastLook < 0 || (attribute & 0x70) != (lastLook & 0x70);
    // "ESC [ ... m" around the colour parts, ';' between them.
    std::size_t sgr = 3 + (foreground && background ? 1 : 0);
    auto colourBytes = [&](int colour) {
      std::uint32_t rgb = kVgaPalette[static_cast<std::size_t>(colour)];
      switch (tier) {
        case ColourTier::kTrueColour:
          return 5 + std::to_string(rgb >> 16).size() + std::to_string((rgb >> 8) & 0xFF).size() +
                 std::to_string(rgb & 0xFF).size() + 2;
        case ColourTier::k256:
          return std::size_t{5 + 3};
        default:
          return std::size_t{2};
      }
    };
    if (foreground) sgr += colourBytes(attribute & 0x0F);
    if (background) sgr += colourBytes((attribute >> 4) & 0x07);
    bytes += sgr;
    lastLook = attribute;
  }
  return bytes;
}

void Measure(const char* name, const Frame& before, const Frame& after, ColourTier tier,
             const char* tierName, int iterations) {
  TerminalLook look;
  look.Tier = tier;
  std::size_t bytes = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < iterations; i++) bytes = BuildUpdate(after, &before, look).size();
  auto elapsed = std::chrono::steady_clock::now() - start;
  double micros = std::chrono::duration<double, std::micro>(elapsed).count() / iterations;
  std::printf("%-18s %-6s %7zu bytes  minimum %6zu  (%.2fx)  %8.1f us/update\n", name, tierName,
              bytes, Minimum(before, after, tier),
              static_cast<double>(bytes) / static_cast<double>(Minimum(before, after, tier)),
              micros);
}

}  // namespace

int main(int argc, char** argv) {
  int iterations = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (iterations < 1) iterations = 1;
  const Frame first = SamplePage(0);
  const Frame full = SamplePage(1);
  Frame word = first;
  for (int col = 20; col < 60; col++)
    PutCell(word.Cells.data(), col, 12, static_cast<std::uint8_t>('A' + col % 26), 0x4E);
  const struct {
    ColourTier Tier;
    const char* Name;
  } tiers[] = {{ColourTier::kTrueColour, "24-bit"},
               {ColourTier::k256, "256"},
               {ColourTier::k16, "16"},
               {ColourTier::kMonochrome, "mono"}};
  for (const auto& t : tiers) {
    Measure("full-page change", first, full, t.Tier, t.Name, iterations);
    Measure("40-cell change", first, word, t.Tier, t.Name, iterations);
  }
  TerminalLook look;
  std::printf("first draw of a page (24-bit, 80x25): %zu bytes\n",
              BuildUpdate(first, nullptr, look).size());
  return 0;
}
