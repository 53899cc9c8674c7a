// A small program on the terminal back end for the end-to-end tests: it draws a known page
// straight into the display memory, then reads keys and logs each one, until 'q'.
//   terminal_probe PAGE [LOGFILE]
// PAGE: chars (all 256 characters), attrs (all 256 attributes), blink, frames (an animation of
// ten frames), keys (an empty page), error (a run-time error stop after drawing), machine (the
// machine's rules for video modes and page numbers, logged, then an empty page).
// The log gets one line per key: "scan character flags", and "exit chain" when the program's
// exit chain runs.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

std::FILE* Log = nullptr;  // the key log; nullptr when none was asked for

void PutText(int column, int row, const std::string& text, std::uint8_t attribute) {
  unsigned char* const cells = platform::DisplayMemory();
  for (std::size_t i = 0; i < text.size(); i++) {
    platform::PutCell(cells, column + static_cast<int>(i), row, static_cast<std::uint8_t>(text[i]),
                      attribute);
  }
}

void LogExitChain() {
  if (Log != nullptr) {
    std::fputs("exit chain\n", Log);
    std::fflush(Log);
  }
}

// All 256 characters in four rows of 64 from row 2, column 8; the cursor shown at 5,20.
void DrawCharacters() {
  unsigned char* const cells = platform::DisplayMemory();
  for (int c = 0; c < 256; c++) {
    platform::PutCell(cells, 8 + c % 64, 2 + c / 64, static_cast<std::uint8_t>(c), 0x07);
  }
  platform::SetBorderColour(1);
  platform::SetCursorShape(platform::kColourCursorStart, platform::kColourCursorEnd);
  platform::SetCursorPosition(0, 5, 20);
}

// All 256 attributes: attribute a at row 4 + a / 16, columns 8 + (a % 16) * 4: 'X' and a block.
void DrawAttributes() {
  unsigned char* const cells = platform::DisplayMemory();
  for (int a = 0; a < 256; a++) {
    int column = 8 + (a % 16) * 4;
    int row = 4 + a / 16;
    platform::PutCell(cells, column, row, 'X', static_cast<std::uint8_t>(a));
    platform::PutCell(cells, column + 1, row, 0xDB, static_cast<std::uint8_t>(a));
  }
  platform::SetCursorShape(platform::kCursorHiddenBit, platform::kCursorHiddenBit);
}

// A double frame with a blinking word in it.
void DrawBlink() {
  unsigned char* const cells = platform::DisplayMemory();
  const std::uint8_t top[] = {0xC9, 0xCD, 0xBB}, side = 0xBA, bottom[] = {0xC8, 0xCD, 0xBC};
  for (int col = 10; col <= 30; col++) {
    std::uint8_t t = col == 10 ? top[0] : col == 30 ? top[2] : top[1];
    std::uint8_t b = col == 10 ? bottom[0] : col == 30 ? bottom[2] : bottom[1];
    platform::PutCell(cells, col, 5, t, 0x1F);
    platform::PutCell(cells, col, 9, b, 0x1F);
  }
  for (int row = 6; row <= 8; row++) {
    platform::PutCell(cells, 10, row, side, 0x1F);
    platform::PutCell(cells, 30, row, side, 0x1F);
  }
  PutText(14, 7, "BLINK", 0x9E);  // blinking yellow on blue
  PutText(22, 7, "STILL", 0x1E);
  platform::SetCursorShape(platform::kCursorHiddenBit, platform::kCursorHiddenBit);
}

// Ten frames, 100 ms apart: "frame N" moving one column each time.
void DrawFrames() {
  unsigned char* const cells = platform::DisplayMemory();
  platform::SetCursorShape(platform::kCursorHiddenBit, platform::kCursorHiddenBit);
  for (int frame = 0; frame < 10; frame++) {
    for (int col = 0; col < platform::kScreenCols; col++)
      platform::PutCell(cells, col, 12, ' ', 0x07);
    PutText(10 + frame, 12, "frame " + std::to_string(frame), 0x4F);
    platform::Delay(100);
  }
}

// Logs "mode M N" for the mode N that SetVideoMode(M) leaves, and "page P C A" for the cell
// that ReadCellAtCursor(P) reads while every cursor stands on a cell of page 0 holding 'M' in
// attribute 1Eh.
void ProbeMachine() {
  unsigned char* const cells = platform::DisplayMemory();
  for (std::uint8_t mode : {0x13, 2, 3}) {
    platform::SetVideoMode(mode);
    if (Log != nullptr) std::fprintf(Log, "mode %d %d\n", mode, platform::GetVideoMode());
  }
  platform::PutCell(cells, 5, 2, 'M', 0x1E);
  for (std::uint8_t page = 0; page < platform::kDisplayPages; ++page) {
    platform::SetCursorPosition(page, 5, 2);
  }
  for (std::uint8_t page : {0, 1, 8, 9}) {
    std::uint8_t character = 0;
    std::uint8_t attribute = 0;
    platform::ReadCellAtCursor(page, character, attribute);
    if (Log != nullptr) std::fprintf(Log, "page %d %d %d\n", page, character, attribute);
  }
  if (Log != nullptr) std::fflush(Log);
}

}  // namespace

int main(int argc, char** argv) {
  std::string page = argc > 1 ? argv[1] : "keys";
  if (argc > 2) Log = std::fopen(argv[2], "w");
  platform::NameProgram("ordtour");  // the tour's messages, which the tests compare
  platform::StartPlatform();
  platform::SetExitHandler(LogExitChain);
  if (page == "machine") ProbeMachine();
  PutText(0, 0, "probe " + page + (platform::GetVideoMode() == 7 ? " mono" : " colour"), 0x07);
  if (page == "chars") DrawCharacters();
  if (page == "attrs") DrawAttributes();
  if (page == "blink") DrawBlink();
  if (page == "frames") DrawFrames();
  if (page == "error") platform::RunTimeError(203, "heap overflow");
  for (;;) {
    platform::Keystroke key = platform::ReadKeystroke();
    std::uint8_t flags = platform::ReadShiftFlags();
    if (Log != nullptr) {
      std::fprintf(Log, "%d %d %d\n", key.ScanCode, key.Character, flags);
      std::fflush(Log);
    }
    char shown[40];
    std::snprintf(shown, sizeof shown, "key %3d %3d %3d", key.ScanCode, key.Character, flags);
    PutText(0, 24, shown, 0x0F);
    if (key.Character == 'q') platform::EndProgram(0);
  }
}
