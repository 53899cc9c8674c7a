// Runs the whole tour on the memory back end and records what it presents: every frame of its
// animations and every screen it waits on. From that record it draws the README's pictures,
// checks the committed pictures against what the code draws now, or writes the record for the
// web page's test.
//   tour_record pictures DIR   writes DIR/screen01.png ... screen20.png and DIR/title.gif
//   tour_record check DIR      exit code 1, naming each picture in DIR that differs or is missing
//   tour_record draw IMG PNG [monochrome]
//                              draws the cells of a screen image file as the VGA look shows them
//   tour_record sequence FILE  writes the record: per frame a kind byte ('D' a delay, 'W' a key
//                              wait), the delay in milliseconds (4 bytes, little-endian; 0 for a
//                              key wait) and the 4000 bytes of the display's cells
#include <array>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "keyboard/keyboard.h"
#include "pictures/pictures.h"
#include "platform/memory/memory.h"
#include "screen/screen.h"
#include "tutorial/tutorial.h"

namespace {

using namespace platform;

constexpr int kScreens = 20;              // 19 page breaks and the closing prompt
constexpr unsigned kTitleHoldCs = 300;    // the finished title stays 3 s before the loop begins
constexpr unsigned kShortestFrameCs = 4;  // 25 frames a second are enough for the README

struct Presented {
  char Kind;    // 'D' a delay, 'W' a key wait
  unsigned Ms;  // how long the delay shows the frame
  std::array<std::uint8_t, kScreenBytes> Cells;
};

// One run of the tour from a fresh machine, with a key other than Esc at every wait.
std::vector<Presented> RecordTour() {
  std::vector<Presented> record;
  MemoryPlatformSetup setup;
  setup.Environment["SCRN"] = KEY_SUMMARY_DIR;
  ResetMemoryPlatform(setup);
  keyboard::ResetKeyboardState();
  screen::ResetScreenState();
  StartPlatform();
  keyboard::StartKeyboard();
  screen::InitScreenLibrary();
  std::uint64_t clock = 0;
  SetKeyWaitHook([&] {
    record.push_back({'W', 0, SnapshotDisplay()});
    PushKeys(" ");
  });
  SetDelayHook([&] {
    record.push_back({'D', static_cast<unsigned>(VirtualClockMs() - clock), SnapshotDisplay()});
    clock = VirtualClockMs();
  });
  try {
    tutorial::RunTour();
  } catch (const ProgramEnded&) {
  }
  SetKeyWaitHook({});
  SetDelayHook({});
  return record;
}

std::string Name(int screen) {
  return std::string("screen") + (screen < 10 ? "0" : "") + std::to_string(screen) + ".png";
}

// The pictures by file name: the twenty screens, then the title animation.
std::vector<std::pair<std::string, std::string>> DrawPictures(
    const std::vector<Presented>& record) {
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<pictures::TimedPicture> title;
  unsigned pendingMs = 0;  // time of frames too short to show on their own
  for (const Presented& frame : record) {
    if (frame.Kind == 'W') {
      if (files.empty()) {
        title.push_back({pictures::DrawCells(frame.Cells.data()), kTitleHoldCs});
      }
      files.emplace_back(Name(static_cast<int>(files.size()) + 1),
                         pictures::EncodePng(pictures::DrawCells(frame.Cells.data())));
    } else if (files.empty()) {
      pendingMs += frame.Ms;
      if (pendingMs < kShortestFrameCs * 10) continue;
      title.push_back({pictures::DrawCells(frame.Cells.data()), pendingMs / 10});
      pendingMs %= 10;
    }
  }
  files.emplace_back("title.gif", pictures::EncodeGif(title));
  return files;
}

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// Pictures are compared by what they show: another zlib or giflib may pack them differently.
bool SamePicture(const std::string& name, const std::string& drawn, const std::string& committed) {
  if (name.ends_with(".gif")) {
    auto a = pictures::GifContents(drawn);
    auto b = pictures::GifContents(committed);
    return a && b && *a == *b;
  }
  std::uint32_t width = 0, height = 0, committedWidth = 0, committedHeight = 0;
  auto a = pictures::DecodePngRgba(drawn, width, height);
  auto b = pictures::DecodePngRgba(committed, committedWidth, committedHeight);
  return a && b && width == committedWidth && height == committedHeight && *a == *b;
}

// The draw mode: one screen image file as a picture.
int DrawImage(const std::string& imagePath, const std::string& pngPath, bool monochrome) {
  std::string cells;
  if (!ReadFile(imagePath, cells) || cells.size() < kScreenBytes) {
    std::cerr << "tour_record: " << imagePath << " is no screen image\n";
    return 1;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(cells.data());
  if (WriteFile(pngPath, pictures::EncodePng(pictures::DrawCells(bytes, monochrome)))) return 0;
  std::cerr << "tour_record: cannot write " << pngPath << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && argc <= 5 && std::string(argv[1]) == "draw") {
    const bool monochrome = argc == 5 && std::string(argv[4]) == "monochrome";
    if (argc == 4 || monochrome) return DrawImage(argv[2], argv[3], monochrome);
  }
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "pictures" && mode != "check" && mode != "sequence") {
    std::cerr << "usage: tour_record pictures|check DIR, tour_record sequence FILE, or\n"
                 "       tour_record draw IMG PNG [monochrome]\n";
    return 2;
  }
  const std::vector<Presented> record = RecordTour();
  std::size_t waits = 0;
  for (const Presented& frame : record) waits += frame.Kind == 'W';
  if (waits != kScreens) {
    std::cerr << "tour_record: the tour waited " << waits << " times, not " << kScreens << "\n";
    return 1;
  }
  const std::string target = argv[2];
  if (mode == "sequence") {
    std::string bytes;
    for (const Presented& frame : record) {
      bytes += frame.Kind;
      for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(frame.Ms >> shift);
      bytes.append(frame.Cells.begin(), frame.Cells.end());
    }
    if (WriteFile(target, bytes)) return 0;
    std::cerr << "tour_record: cannot write " << target << "\n";
    return 1;
  }
  int status = 0;
  for (const auto& [name, bytes] : DrawPictures(record)) {
    const std::string path = target + "/" + name;
    if (mode == "pictures") {
      if (!WriteFile(path, bytes)) {
        std::cerr << "tour_record: cannot write " << path << "\n";
        status = 1;
      }
      continue;
    }
    std::string committed;
    if (!ReadFile(path, committed) || !SamePicture(name, bytes, committed)) {
      std::cerr << "tour_record: " << path
                << " differs from what the tour draws now (tour_record pictures DIR rewrites it)\n";
      status = 1;
    }
  }
  return status;
}
