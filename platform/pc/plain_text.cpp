// The plain text of the back ends that have one (the terminal, the Windows console): each key
// wait's display as lines of text with a prompt, and a line of input as the key press. Builds
// bytes, does no I/O.
#include "platform/pc/text_display.h"

namespace platform {

namespace {

constexpr std::string_view kPrompt = "Press Enter to go on, or q and Enter to leave.\n";
constexpr std::string_view kBlanks = " \t\r";  // around a line's word; '\r' ends a CRLF line

}  // namespace

std::string BuildTextPage(const unsigned char* cells) {
  std::string page = ScreenText(cells);
  if (!page.empty()) page += '\n';
  page += kPrompt;
  return page;
}

KeyPress KeyPressOfLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(kBlanks);
  const std::string_view word =
      first == std::string_view::npos
          ? std::string_view()
          : line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
  const bool leave = line.find(static_cast<char>(kCharEsc)) != std::string_view::npos ||
                     word == "q" || word == "Q";
  return NamedKeyPress(leave ? NamedKey::kEsc : NamedKey::kEnter, 0);
}

}  // namespace platform
