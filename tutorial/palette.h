// The tour's colours, and the characters its backdrops and pictures are made of, named once
// for every screen.
#pragma once

#include <cstdint>

namespace tutorial {

/* === Colours (attributes on black) === */

constexpr std::uint8_t kBlue = 1;
constexpr std::uint8_t kCyan = 3;
constexpr std::uint8_t kMagenta = 5;
constexpr std::uint8_t kYellow = 14;
constexpr std::uint8_t kWhite = 15;

// The title picture: the panel's bars and frame, the emblem, and the band across them (cyan
// bars on a magenta background).
constexpr std::uint8_t kPanel = kCyan;
constexpr std::uint8_t kEmblem = kMagenta;
constexpr std::uint8_t kBand = 0x53;

/* === Characters === */

constexpr std::uint8_t kShade = 177;  // the texture of blank cells
constexpr std::uint8_t kDot = 249;    // small centred dot: the dotted backdrop, leaders

}  // namespace tutorial
