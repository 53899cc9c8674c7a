// PNG pictures through libspng and the animated GIF through giflib.
#include "pictures/pictures.h"

#include <gif_lib.h>
#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pictures {

namespace {

// The colour table: the 16 VGA colours, then 16 unused entries, of which the first stands for
// "unchanged" (transparent) in every frame after the first.
constexpr int kGifColours = 32;
constexpr int kGifColourBits = 8;  // bits of each primary in the table
// The first index after the 16 colours. Picture pixels must stay below it, since a pixel of this
// value would show the earlier frame through.
constexpr std::uint8_t kGifUnchanged = 16;

using SpngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

// giflib's writer appends to the string it is opened with.
int AppendGifBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  // The string is the one EncodeGif passed to EGifOpen. Returning the full count tells giflib that
  // the write succeeded.
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
  return count;
}

// The screen: its size, and the colour table of every frame.
bool PutGifScreen(GifFileType* gif) {
  // A GIF colour table's size is a power of two, and 16 entries would leave no index free for
  // transparency. The entries past the palette stay zero.
  GifColorType colours[kGifColours] = {};
  for (std::size_t i = 0; i < platform::kVgaPalette.size(); ++i) {
    // The palette packs a colour as 0xRRGGBB and the cast keeps the low byte: 0xAA5500 gives AA,
    // 55 and 00.
    colours[i].Red = static_cast<GifByteType>(platform::kVgaPalette[i] >> 16);
    colours[i].Green = static_cast<GifByteType>(platform::kVgaPalette[i] >> 8);
    colours[i].Blue = static_cast<GifByteType>(platform::kVgaPalette[i]);
  }
  ColorMapObject* map = GifMakeMapObject(kGifColours, colours);
  if (map == nullptr) return false;
  // This must come before the screen descriptor, because writing that also writes the version
  // header, and the extensions used here need GIF89a.
  EGifSetGifVersion(gif, true);
  const bool put =
      EGifPutScreenDesc(gif, vga::kWidth, vga::kHeight, kGifColourBits, 0, map) == GIF_OK;
  // giflib keeps its own copy of the map, so this one is freed whether or not the write succeeded.
  GifFreeMapObject(map);
  return put;
}

// The application extension that makes the animation loop for ever.
bool PutGifLoop(GifFileType* gif) {
  constexpr GifByteType kLoopForEver[] = {1, 0, 0};  // sub-block 1: loop count 0
  // The parts must be written in this order, and the chain stops at the first failure. The 11 is
  // the identifier's length without its terminating null.
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof kLoopForEver, kLoopForEver) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
}

// One frame: the rectangle of the picture that differs from the one before (the whole first
// picture), unchanged pixels as the transparent index; it stays under the next frame.
bool PutGifFrame(GifFileType* gif, const TimedPicture& frame, const Picture* previous) {
  int left = 0, top = 0, right = vga::kWidth - 1, bottom = vga::kHeight - 1;
  if (previous != nullptr) {
    // The box starts inside out, so the first differing pixel sets all four edges. A single change
    // at x 5, y 3 gives left = right = 5 and top = bottom = 3, a box of width 1.
    left = vga::kWidth;
    top = vga::kHeight;
    right = bottom = -1;
    for (int y = 0; y < vga::kHeight; ++y) {
      for (int x = 0; x < vga::kWidth; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * vga::kWidth + x;
        if (frame.Picture[at] == (*previous)[at]) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    if (right < 0) left = right = top = bottom = 0;  // unchanged: one pixel, for the time
  }
  GraphicsControlBlock control{};
  // The transparent pixels rely on this: they show what earlier frames drew, so a frame must not
  // be cleared before the next.
  control.DisposalMode = DISPOSE_DO_NOT;
  // GIF delays are counted in hundredths of a second too, so the value needs no scaling.
  control.DelayTime = static_cast<int>(frame.Centiseconds);
  control.TransparentColor = kGifUnchanged;
  GifByteType extension[4];
  const auto length = static_cast<int>(EGifGCBToExtension(&control, extension));
  const int width = right - left + 1;
  // A graphics control extension applies to the image that follows it, so it goes first. The null
  // map makes the frame use the screen's colour table.
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, length, extension) != GIF_OK ||
      EGifPutImageDesc(gif, left, top, width, bottom - top + 1, false, nullptr) != GIF_OK) {
    return false;
  }
  std::vector<GifPixelType> line(static_cast<std::size_t>(width));
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t* row = frame.Picture.data() + static_cast<std::size_t>(y) * vga::kWidth;
    const std::uint8_t* before = previous == nullptr
                                     ? nullptr
                                     : previous->data() + static_cast<std::size_t>(y) * vga::kWidth;
    for (int x = left; x <= right; ++x) {
      // The index is relative to the box while x is a screen column. In the first frame there is
      // nothing to compare with, so every pixel keeps its colour.
      line[static_cast<std::size_t>(x - left)] =
          before != nullptr && before[x] == row[x] ? kGifUnchanged : row[x];
    }
    if (EGifPutLine(gif, line.data(), width) != GIF_OK) return false;
  }
  return true;
}

// giflib's reader takes its bytes from a string.
struct GifSource {
  // Only a reference is held, so the string must outlive the reading.
  const std::string& Bytes;
  std::size_t At;
};

int TakeGifBytes(GifFileType* gif, GifByteType* bytes, int count) {
  auto& source = *static_cast<GifSource*>(gif->UserData);
  // At grows by no more than what is left, so the subtraction cannot wrap. At the end of the
  // string this gives 0, which giflib sees as a failed read.
  const std::size_t taken =
      std::min(static_cast<std::size_t>(count), source.Bytes.size() - source.At);
  std::memcpy(bytes, source.Bytes.data() + source.At, taken);
  source.At += taken;
  return static_cast<int>(taken);
}

// The trailing space keeps neighbouring numbers apart: 1, 23 and 12, 3 would otherwise read the
// same.
void AppendNumber(std::string& out, int value) {
  out += std::to_string(value);
  out += ' ';
}

void AppendExtensions(std::string& out, const ExtensionBlock* blocks, int count) {
  for (int i = 0; i < count; ++i) {
    AppendNumber(out, blocks[i].Function);
    // The length goes before the raw bytes, so the end of one block cannot be confused with the
    // start of the next.
    AppendNumber(out, blocks[i].ByteCount);
    out.append(reinterpret_cast<const char*>(blocks[i].Bytes), blocks[i].ByteCount);
  }
}

}  // namespace

Picture DrawCells(const std::uint8_t* cells, bool monochrome) {
  vga::Screen screen;
  screen.Monochrome = monochrome;
  // The caller must supply at least kScreenBytes bytes; no length is passed to check against.
  std::memcpy(screen.Cells.data(), cells, platform::kScreenBytes);
  // Bit 5 of the VGA cursor start line turns the cursor off.
  screen.CursorStart = 0x20;
  Picture picture(vga::kPixels);
  vga::DrawScreen(screen, picture.data());
  return picture;
}

std::string EncodePng(const Picture& picture) {
  SpngContext context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!context) return {};
  // This must be set before encoding, or there is no internal buffer to fetch at the end.
  spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr header{};
  header.width = vga::kWidth;
  header.height = vga::kHeight;
  // Four bits suffice for 16 colours and put two pixels in each byte.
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
    // The left pixel goes in the high half, as PNG requires: colours 1 and 14 give 0x1E. PNG rows
    // start on a byte boundary, so packing straight across rows needs an even width.
    packed[i] =
        static_cast<std::uint8_t>((picture[i * 2] & 0x0F) << 4 | (picture[i * 2 + 1] & 0x0F));
  }
  if (spng_encode_image(context.get(), packed.data(), packed.size(), SPNG_FMT_PNG,
                        SPNG_ENCODE_FINALIZE) != 0) {
    return {};
  }
  std::size_t length = 0;
  int error = 0;
  // The buffer passes to the caller and comes from malloc, so it is copied into the string and
  // then released with std::free.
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
  // RGBA8 output takes four bytes a pixel whatever format the file stores, so the size is asked
  // for rather than worked out from the header.
  if (spng_get_ihdr(context.get(), &header) != 0 ||
      spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size) != 0) {
    return {};
  }
  std::vector<std::uint8_t> rgba(size);
  if (spng_decode_image(context.get(), rgba.data(), size, SPNG_FMT_RGBA8, 0) != 0) return {};
  // The size is handed out only after a full decode; on failure the caller's variables keep their
  // old values.
  width = header.width;
  height = header.height;
  return rgba;
}

std::string EncodeGif(const std::vector<TimedPicture>& frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGifBytes, &error);
  if (gif == nullptr) return {};
  bool written = PutGifScreen(gif) && PutGifLoop(gif);
  const Picture* previous = nullptr;
  for (const TimedPicture& frame : frames) {
    // After a failure the remaining frames are skipped but control still reaches the close, which
    // is needed to free the writer.
    written = written && PutGifFrame(gif, frame, previous);
    // This points into the caller's vector, so no picture is copied; each frame is compared with
    // its direct predecessor.
    previous = &frame.Picture;
  }
  // Closing writes the trailer and frees the writer, whatever came before.
  const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
  // Closing can fail too, so both results count, and a partly written GIF is never returned.
  return written && closed ? out : std::string();
}

// Lists what the GIF holds after decompression, so two files whose compressed data differs but
// whose screen, colours, extensions and pixels agree give equal strings.
std::optional<std::string> GifContents(const std::string& gif) {
  GifSource source{gif, 0};
  int error = 0;
  GifFileType* file = DGifOpen(&source, TakeGifBytes, &error);
  if (file == nullptr) return {};
  std::optional<std::string> contents;
  // The colour table is checked because a GIF may lack a global one. On either failure the result
  // stays empty and the file is still closed.
  if (DGifSlurp(file) == GIF_OK && file->SColorMap != nullptr) {
    std::string out;
    AppendNumber(out, file->SWidth);
    AppendNumber(out, file->SHeight);
    const ColorMapObject& map = *file->SColorMap;
    out.append(reinterpret_cast<const char*>(map.Colors), sizeof(GifColorType) * map.ColorCount);
    for (int i = 0; i < file->ImageCount; ++i) {
      const SavedImage& image = file->SavedImages[i];
      const GifImageDesc& desc = image.ImageDesc;
      // These are the extensions that came before this image, such as its delay and transparent
      // index.
      AppendExtensions(out, image.ExtensionBlocks, image.ExtensionBlockCount);
      for (int value : {desc.Left, desc.Top, desc.Width, desc.Height, desc.Interlace ? 1 : 0}) {
        AppendNumber(out, value);
      }
      out.append(reinterpret_cast<const char*>(image.RasterBits),
                 static_cast<std::size_t>(desc.Width) * desc.Height);
    }
    AppendExtensions(out, file->ExtensionBlocks, file->ExtensionBlockCount);
    contents = std::move(out);
  }
  // Closing frees the images, map and extension blocks, so everything must have been copied out by
  // now.
  DGifCloseFile(file, &error);
  return contents;
}

}  // namespace pictures
