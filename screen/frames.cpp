// Frames and boxes: the current frame set, chosen by SetFrame, and DrawBox's outlines.
#include <algorithm>
#include <cstring>

#include "screen/internal.h"
#include "screen/screen.h"

namespace screen {

namespace {

constexpr int kFrameChars = 8;
constexpr std::uint8_t kDoubledSides = 9;  // frame set length marking two-cell-wide sides

// The characters a box is drawn with, in this order: top edge, right side, bottom edge, left
// side, top-left, top-right, bottom-right and bottom-left corner.
struct FrameSetRecord {
  std::uint8_t Length;  // characters the last SetFrame gave; kDoubledSides for one character
  std::uint8_t Chars[kFrameChars];
};

struct NamedFrameSet {
  char Name;
  std::uint8_t Chars[kFrameChars];
};
constexpr NamedFrameSet kNamedFrameSets[] = {
    {'D', {205, 186, 205, 186, 201, 187, 188, 200}},  // double line: ═ ║ ═ ║ ╔ ╗ ╝ ╚
    {'S', {196, 179, 196, 179, 218, 191, 217, 192}},  // single line: ─ │ ─ │ ┌ ┐ ┘ └
    {'T', {223, 219, 220, 219, 219, 219, 219, 219}},  // thick: ▀ top, ▄ bottom, █ elsewhere
};
constexpr const NamedFrameSet& kSingleLine = kNamedFrameSets[1];

constexpr FrameSetRecord FromNamedSet(const NamedFrameSet& set) {
  FrameSetRecord record{kFrameChars, {}};
  std::copy(std::begin(set.Chars), std::end(set.Chars), record.Chars);
  return record;
}

FrameSetRecord FrameSet = FromNamedSet(kSingleLine);  // the set DrawBox uses

void UseNamedSet(const NamedFrameSet& set) {
  FrameSet = FromNamedSet(set);
}

}  // namespace

void ResetFrameState() {
  UseNamedSet(kSingleLine);
}

void SetFrame(std::string_view text) {
  text = text.substr(0, kFrameChars);
  if (text.size() == 1) {
    for (const NamedFrameSet& set : kNamedFrameSets) {
      if (text[0] == set.Name) {
        UseNamedSet(set);
        return;
      }
    }
    std::memset(FrameSet.Chars, static_cast<std::uint8_t>(text[0]), kFrameChars);
    FrameSet.Length = kDoubledSides;
    return;
  }
  std::copy(text.begin(), text.end(), FrameSet.Chars);
  FrameSet.Length = static_cast<std::uint8_t>(text.size());
}

void DrawBox(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
             std::uint8_t page, std::uint8_t attribute) {
  if (!CheckPage(page)) return;
  MapColour(attribute);
  ScreenPage& target = *PageTable[page];
  const std::uint8_t* chars = FrameSet.Chars;
  for (int r = top + 1; r <= bottom - 1; ++r) {
    PutPageCell(target, left, r, chars[3], attribute);
    PutPageCell(target, right, r, chars[1], attribute);
  }
  if (FrameSet.Length > kFrameChars) {
    for (int r = top + 1; r <= bottom - 1; ++r) {
      PutPageCell(target, left + 1, r, chars[3], attribute);
      PutPageCell(target, right - 1, r, chars[1], attribute);
    }
  }
  for (int c = left + 1; c <= right - 1; ++c) {
    PutPageCell(target, c, top, chars[0], attribute);
    PutPageCell(target, c, bottom, chars[2], attribute);
  }
  PutPageCell(target, left, top, chars[4], attribute);
  PutPageCell(target, right, top, chars[5], attribute);
  PutPageCell(target, right, bottom, chars[6], attribute);
  PutPageCell(target, left, bottom, chars[7], attribute);
}

}  // namespace screen
