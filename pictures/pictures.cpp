// PNG pictures through libspng and a small animated GIF writer (LZW with a 16-colour table).
#include "pictures/pictures.h"

#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace pictures {

namespace {

// The colour table: the 16 VGA colours, then 16 unused entries, of which the first stands for
// "unchanged" (transparent) in every frame after the first.
constexpr int kGifMinCodeSize = 5;
constexpr unsigned kGifColours = 1u << kGifMinCodeSize;
constexpr std::uint8_t kGifUnchanged = 16;
constexpr unsigned kGifClear = kGifColours;
constexpr unsigned kGifEnd = kGifClear + 1;
constexpr unsigned kGifMaxCodes = 4096;  // codes are at most 12 bits

using SpngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

void AppendLe16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Variable-length codes packed from the low bit up, in sub-blocks of at most 255 bytes.
struct CodeWriter {
  std::string& out;
  std::string block;
  std::uint32_t bits = 0;
  int bitCount = 0;

  void Put(unsigned code, int size) {
    bits |= code << bitCount;
    bitCount += size;
    while (bitCount >= 8) {
      Byte(static_cast<char>(bits & 0xFF));
      bits >>= 8;
      bitCount -= 8;
    }
  }
  void Byte(char byte) {
    block += byte;
    if (block.size() == 255) Flush();
  }
  void Flush() {
    if (block.empty()) return;
    out += static_cast<char>(block.size());
    out += block;
    block.clear();
  }
  void Finish() {
    if (bitCount > 0) Byte(static_cast<char>(bits & 0xFF));
    bits = 0;
    bitCount = 0;
    Flush();
    out += '\0';  // the block terminator
  }
};

// The LZW image data of a run of colour indices.
void AppendLzw(std::string& out, const std::vector<std::uint8_t>& indices) {
  out += static_cast<char>(kGifMinCodeSize);
  CodeWriter writer{out, {}};
  // Dictionary: the code that continues a code with a colour, 0 for none.
  std::vector<std::uint16_t> next(kGifMaxCodes * kGifColours, 0);
  int codeSize = kGifMinCodeSize + 1;
  unsigned codes = kGifEnd + 1;
  writer.Put(kGifClear, codeSize);
  unsigned prefix = indices.empty() ? 0 : indices[0];
  for (std::size_t i = 1; i < indices.size(); ++i) {
    const unsigned colour = indices[i];
    std::uint16_t& entry = next[prefix * kGifColours + colour];
    if (entry != 0) {
      prefix = entry;
      continue;
    }
    writer.Put(prefix, codeSize);
    if (codes < kGifMaxCodes) {
      if (codes == (1u << codeSize)) ++codeSize;
      entry = static_cast<std::uint16_t>(codes++);
    } else {
      writer.Put(kGifClear, codeSize);
      std::fill(next.begin(), next.end(), 0);
      codeSize = kGifMinCodeSize + 1;
      codes = kGifEnd + 1;
    }
    prefix = colour;
  }
  writer.Put(prefix, codeSize);
  writer.Put(kGifEnd, codeSize);
  writer.Finish();
}

}  // namespace

Picture DrawCells(const std::uint8_t* cells, bool monochrome) {
  vga::Screen screen;
  screen.monochrome = monochrome;
  std::memcpy(screen.cells.data(), cells, platform::kScreenBytes);
  screen.cursorStart = 0x20;
  Picture picture(vga::kPixels);
  vga::DrawScreen(screen, picture.data());
  return picture;
}

std::string EncodePng(const Picture& picture) {
  SpngContext context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!context) return {};
  spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr header{};
  header.width = vga::kWidth;
  header.height = vga::kHeight;
  header.bit_depth = 4;
  header.color_type = SPNG_COLOR_TYPE_INDEXED;
  spng_set_ihdr(context.get(), &header);
  spng_plte palette{};
  palette.n_entries = 16;
  for (std::size_t i = 0; i < 16; ++i) {
    palette.entries[i].red = static_cast<std::uint8_t>(platform::kVgaPalette[i] >> 16);
    palette.entries[i].green = static_cast<std::uint8_t>(platform::kVgaPalette[i] >> 8);
    palette.entries[i].blue = static_cast<std::uint8_t>(platform::kVgaPalette[i]);
  }
  spng_set_plte(context.get(), &palette);
  std::vector<std::uint8_t> packed(vga::kPixels / 2);
  for (std::size_t i = 0; i < packed.size(); ++i) {
    packed[i] =
        static_cast<std::uint8_t>((picture[i * 2] & 0x0F) << 4 | (picture[i * 2 + 1] & 0x0F));
  }
  if (spng_encode_image(context.get(), packed.data(), packed.size(), SPNG_FMT_PNG,
                        SPNG_ENCODE_FINALIZE) != 0) {
    return {};
  }
  std::size_t length = 0;
  int error = 0;
  void* bytes = spng_get_png_buffer(context.get(), &length, &error);
  if (bytes == nullptr) return {};
  std::string png(static_cast<const char*>(bytes), length);
  std::free(bytes);
  return png;
}

std::optional<std::vector<std::uint8_t>> DecodePngRgba(const std::string& png, std::uint32_t& width,
                                                       std::uint32_t& height) {
  SpngContext context(spng_ctx_new(0), spng_ctx_free);
  if (!context || spng_set_png_buffer(context.get(), png.data(), png.size()) != 0) return {};
  spng_ihdr header{};
  std::size_t size = 0;
  if (spng_get_ihdr(context.get(), &header) != 0 ||
      spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size) != 0) {
    return {};
  }
  std::vector<std::uint8_t> rgba(size);
  if (spng_decode_image(context.get(), rgba.data(), size, SPNG_FMT_RGBA8, 0) != 0) return {};
  width = header.width;
  height = header.height;
  return rgba;
}

std::string EncodeGif(const std::vector<TimedPicture>& frames) {
  std::string out = "GIF89a";
  AppendLe16(out, vga::kWidth);
  AppendLe16(out, vga::kHeight);
  out += static_cast<char>(0xF4);  // a global table of 32 colours, 8 bits a primary
  out += '\0';                     // background colour index
  out += '\0';                     // square pixels
  for (std::uint32_t rgb : platform::kVgaPalette) {
    out += static_cast<char>(rgb >> 16);
    out += static_cast<char>((rgb >> 8) & 0xFF);
    out += static_cast<char>(rgb & 0xFF);
  }
  out += std::string(3 * (kGifColours - platform::kVgaPalette.size()), '\0');
  out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
  const Picture* previous = nullptr;
  for (const TimedPicture& frame : frames) {
    // The rectangle that differs from the frame before (all of the first one).
    int left = 0, top = 0, right = vga::kWidth - 1, bottom = vga::kHeight - 1;
    if (previous != nullptr) {
      left = vga::kWidth;
      top = vga::kHeight;
      right = bottom = -1;
      for (int y = 0; y < vga::kHeight; ++y) {
        for (int x = 0; x < vga::kWidth; ++x) {
          const std::size_t at = static_cast<std::size_t>(y) * vga::kWidth + x;
          if (frame.picture[at] == (*previous)[at]) continue;
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
      if (right < 0) left = right = top = bottom = 0;  // unchanged: one pixel, for the time
    }
    // Graphic control: the frame stays under the next; the unchanged index is transparent.
    out += std::string("\x21\xF9\x04\x05", 4);
    AppendLe16(out, frame.centiseconds);
    out += static_cast<char>(kGifUnchanged);
    out += '\0';
    out += '\x2C';
    AppendLe16(out, static_cast<unsigned>(left));
    AppendLe16(out, static_cast<unsigned>(top));
    AppendLe16(out, static_cast<unsigned>(right - left + 1));
    AppendLe16(out, static_cast<unsigned>(bottom - top + 1));
    out += '\0';  // no local colour table, not interlaced
    std::vector<std::uint8_t> indices;
    indices.reserve(static_cast<std::size_t>(right - left + 1) * (bottom - top + 1));
    for (int y = top; y <= bottom; ++y) {
      const std::uint8_t* row = frame.picture.data() + static_cast<std::size_t>(y) * vga::kWidth;
      const std::uint8_t* before =
          previous == nullptr ? nullptr
                              : previous->data() + static_cast<std::size_t>(y) * vga::kWidth;
      for (int x = left; x <= right; ++x) {
        indices.push_back(before != nullptr && before[x] == row[x] ? kGifUnchanged : row[x]);
      }
    }
    AppendLzw(out, indices);
    previous = &frame.picture;
  }
  out += '\x3B';
  return out;
}

}  // namespace pictures
