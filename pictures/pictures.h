// Pictures of the display for the README: still PNG pictures (through libspng) and the animated
// GIF of the title (through giflib), both from the VGA look's colour indices.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/vga/vga.h"

namespace pictures {

namespace vga = platform::vga;

// A whole display drawn: vga::kPixels colour indices 0-15.
using Picture = std::vector<std::uint8_t>;

// The display as the VGA look draws it (blinking characters shown, no cursor), in colour or
// with the monochrome look.
Picture DrawCells(const std::uint8_t* cells, bool monochrome = false);

// The picture as a PNG file's bytes (16-colour palette, 4 bits a pixel).
std::string EncodePng(const Picture& picture);
// The pixels of a PNG file as RGBA bytes, with its width and height; none when it is no PNG.
std::optional<std::vector<std::uint8_t>> DecodePngRgba(const std::string& png, std::uint32_t& width,
                                                       std::uint32_t& height);

// One frame of an animation and how long it stays, in hundredths of a second.
struct TimedPicture {
  pictures::Picture Picture;
  unsigned Centiseconds;
};
// The frames as an animated GIF that loops for ever; each frame after the first is stored as the
// rectangle that changed.
std::string EncodeGif(const std::vector<TimedPicture>& frames);
// What a GIF file shows, as giflib reads it, in one string: its size and colour table, then
// each frame's extensions (delay, transparency, looping), rectangle and colour indices; none
// when it is no GIF. Files that show the same have the same contents however they were packed.
std::optional<std::string> GifContents(const std::string& gif);

}  // namespace pictures
