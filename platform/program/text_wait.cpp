// The plain text's key wait, on the standard streams of any system.
#include "platform/program/text_wait.h"

#include <string>

#include "platform/pc/text_display.h"
#include "platform/system.h"

namespace platform {

namespace {

constexpr int kEndOfTextExit = 0;  // the end of the input is a way out

// One line of standard input, without its newline (a last line may have none); false at the
// end of input.
bool ReadInputLine(std::string& line) {
  line.clear();
  for (;;) {
    char byte = 0;
    std::size_t got = 0;
    // No further than the byte: the rest is the next key's.
    if (ReadStream(kStandardInput, &byte, 1, got) != 0 || got == 0) return !line.empty();
    if (byte == '\n') return true;
    line += byte;
  }
}

}  // namespace

KeyPress WaitForTextLine(const unsigned char* cells) {
  const std::string page = BuildTextPage(cells);
  WriteStream(kStandardOutput, page.data(), page.size());
  std::string line;
  if (!ReadInputLine(line)) EndProgram(kEndOfTextExit);
  return KeyPressOfLine(line);
}

}  // namespace platform
