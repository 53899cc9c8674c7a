// Smoke test of the terminal back end in tmux, a real terminal multiplexer: the probe's pages
// as tmux shows them, keys as tmux sends them, resizing, and the way out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/terminal/terminal.h"

using namespace platform;
using namespace platform::terminal;

namespace {

std::string RunCommand(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000) {
  for (int waited = 0; !done(); waited += 20) {
    if (waited > milliseconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string RightTrimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Row r of the characters page as text: all 256 characters, 64 a row from column 8.
std::string CharacterRow(int r, int left) {
  std::string row(static_cast<std::size_t>(left + 8), ' ');
  for (int c = r * 64; c < r * 64 + 64; c++) AppendUtf8(row, GlyphOf(static_cast<std::uint8_t>(c)));
  return RightTrimmed(row);
}

class TmuxSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("tmux -V 2>/dev/null").empty()) GTEST_SKIP() << "tmux is not installed";
    socket = "terminal-smoke-" + std::to_string(getpid());
    log = ::testing::TempDir() + socket + ".log";
    std::remove(log.c_str());
  }
  void TearDown() override {
    if (!socket.empty()) RunCommand(Tmux("kill-server") + " 2>/dev/null");
    std::remove(log.c_str());
  }
  std::string Tmux(const std::string& arguments) const {
    return "tmux -L " + socket + " -f /dev/null " + arguments;
  }
  std::string Capture(bool escapes = false) const {
    return RunCommand(Tmux(escapes ? "capture-pane -p -e" : "capture-pane -p"));
  }
  std::string Show(const std::string& format) const {
    return RunCommand(Tmux("display -p '" + format + "'"));
  }
  std::vector<std::string> LogLines() const {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string socket;
  std::string log;
};

TEST_F(TmuxSession, PagesKeysResizeAndTheWayOut) {
  RunCommand(Tmux("new-session -d -x 80 -y 25 -e COLORTERM=truecolor '" +
                  std::string(TERMINAL_PROBE) + " chars " + log +
                  "; sleep 60'"));  // the pane stays to be looked at
  ASSERT_TRUE(WaitFor([&] { return Capture().find("probe chars colour") != std::string::npos; }))
      << Capture();
  std::vector<std::string> rows = Lines(Capture());
  ASSERT_GE(rows.size(), 6u);
  for (int r = 0; r < 4; r++) {
    SCOPED_TRACE(r);
    EXPECT_EQ(RightTrimmed(rows[2 + r]), CharacterRow(r, 0));
  }
  EXPECT_NE(Capture(true).find("38;2;170;170;170"), std::string::npos);  // light grey, 24-bit
  EXPECT_EQ(Show("#{alternate_on} #{cursor_flag} #{cursor_x} #{cursor_y}"), "1 1 5 20\n");

  // Esc on its own: right before another key's sequence it would make that key an Alt key.
  RunCommand(Tmux("send-keys a Escape"));
  WaitFor([&] { return LogLines().size() >= 2; });
  RunCommand(Tmux("send-keys Up F1 S-F1 C-Left M-q KP+ BTab F11 C-F12"));
  const std::vector<std::string> keys = {"30 97 0", "1 27 0",  "72 0 0", "59 0 0",
                                         "84 0 2",  "115 0 4", "16 0 8", "78 43 0",
                                         "15 0 2",  "133 0 0", "138 0 4"};
  WaitFor([&] { return LogLines().size() >= keys.size(); });
  EXPECT_EQ(LogLines(), keys);

  // Larger: the display in the middle. Smaller: the notice. Large enough again: the display.
  RunCommand(Tmux("resize-window -x 100 -y 31"));
  EXPECT_TRUE(WaitFor([&] {
    std::vector<std::string> now = Lines(Capture());
    return now.size() > 5 && RightTrimmed(now[5]) == CharacterRow(0, 10);
  })) << Capture();
  RunCommand(Tmux("resize-window -x 80 -y 24"));
  EXPECT_TRUE(WaitFor([&] { return Capture().find("This one is 80 x 24.") != std::string::npos; }))
      << Capture();
  RunCommand(Tmux("resize-window -x 80 -y 25"));
  EXPECT_TRUE(WaitFor([&] { return Capture().find("probe chars colour") != std::string::npos; }))
      << Capture();

  RunCommand(Tmux("send-keys q"));
  EXPECT_TRUE(WaitFor([&] { return !LogLines().empty() && LogLines().back() == "exit chain"; }));
  EXPECT_TRUE(WaitFor([&] { return Show("#{alternate_on} #{cursor_flag}") == "0 1\n"; }))
      << Show("#{alternate_on} #{cursor_flag}");
}

}  // namespace
