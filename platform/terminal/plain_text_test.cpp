// Tests of the plain text: what a key wait writes, and which key press a line of input is.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/terminal/terminal.h"

using namespace platform;
using namespace platform::terminal;

namespace {

TEST(PlainText, LinesOfInputAreEnterOrEsc) {
  struct Case {
    const char* Name;
    std::string Line;
    bool Leaves;
  };
  const Case cases[] = {
      {"an empty line", "", false},
      {"a word", "next", false},
      {"q", "q", true},
      {"Q", "Q", true},
      {"q among blanks, from a CRLF line", " \tq \r", true},
      {"q in a longer word", "quit", false},
      {"q twice", "q q", false},
      {"a lone Esc", "\x1b", true},
      {"Esc among other text", "abc\x1b", true},
      {"blanks only", "  \r", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const KeyPress press = KeyPressOfLine(c.Line);
    const Keystroke expected = c.Leaves ? Keystroke{kScanEsc, kCharEsc} : Keystroke{kScanEnter, 13};
    EXPECT_EQ(press.Key.ScanCode, expected.ScanCode);
    EXPECT_EQ(press.Key.Character, expected.Character);
    EXPECT_EQ(press.ShiftFlags, 0);
  }
}

// Each key wait is the display's text, a line a row, then one prompt line of its own.
TEST(PlainText, APageIsTheDisplaysTextThenThePrompt) {
  std::array<unsigned char, kScreenBytes> cells{};
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = kBlankAttribute;
  }
  const std::string prompt = BuildTextPage(cells.data());
  ASSERT_FALSE(prompt.empty());
  EXPECT_EQ(prompt.find('\n'), prompt.size() - 1) << "a blank display: the prompt alone";

  const std::string top = "\xC9\xCD TITLE \xCD\xBB";
  for (std::size_t i = 0; i < top.size(); ++i) cells[i * 2] = static_cast<unsigned char>(top[i]);
  cells[CellOffset(0, 24)] = 'Z';
  EXPECT_EQ(BuildTextPage(cells.data()), "TITLE\nZ\n" + prompt);
}

}  // namespace
