// Smoke test of the terminal back end in tmux, a real terminal multiplexer: the probe's pages
// as tmux shows them, keys as tmux sends them, resizing, and the way out; then the way out with
// GNU screen inside tmux and tmux inside GNU screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    // The tmux servers on sockets in a folder of this test's own, which no other test can reach.
    std::string pattern = ::testing::TempDir() + "terminal-smoke-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    Log = Dir + "/probe.log";
  }
  void TearDown() override {
    if (Dir.empty()) return;
    RunCommand(Tmux("kill-server", KInner) + " 2>/dev/null");
    EndScreenSessions();
    RunCommand(Tmux("kill-server") + " 2>/dev/null");
    std::filesystem::remove_all(Dir);
  }
  // The tmux server started here, or (kInner) the one started inside another multiplexer.
  static constexpr bool KInner = true;
  std::string Tmux(const std::string& arguments, bool inner = false) const {
    return "tmux -S '" + Dir + (inner ? "/tmux-inner.socket" : "/tmux.socket") + "' -f /dev/null " +
           arguments;
  }
  std::string Capture(bool escapes = false, bool inner = false) const {
    return RunCommand(Tmux(escapes ? "capture-pane -p -e" : "capture-pane -p", inner) +
                      " 2>/dev/null");
  }
  std::string Show(const std::string& format) const {
    return RunCommand(Tmux("display -p '" + format + "'"));
  }
  std::vector<std::string> LogLines() const {
    std::ifstream in(Log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Writes a shell script into the scratch folder; returns its path.
  std::string Script(const std::string& name, const std::string& text) const {
    const std::string path = Dir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  // The lines of a script that starts GNU screen running `script`, with a session folder of its
  // own and no settings but its start-up message off.
  std::string GnuScreen(const std::string& script) const {
    std::filesystem::create_directory(Dir + "/screens");
    std::filesystem::permissions(Dir + "/screens", std::filesystem::perms::owner_all);
    std::ofstream(Dir + "/screenrc") << "startup_message off\n";
    return "export SCREENDIR='" + Dir + "/screens' SYSSCREENRC=/dev/null\nexec screen -c '" + Dir +
           "/screenrc' sh '" + script + "'\n";
  }

  // The probe between a line of the user's and the text that follows it, with its pane kept.
  std::string ProbeBetweenLines() const {
    return Script("probe.sh", "echo user screen\n'" + std::string(TERMINAL_PROBE) + "' chars '" +
                                  Log + "'\nprintf 'after the probe'\nexec sleep 600\n");
  }

  // A GNU screen session runs on in a server process of its own when its terminal goes; its
  // socket in the session folder is named by that process's id.
  void EndScreenSessions() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Dir + "/screens", error)) {
      const pid_t pid = std::atoi(entry.path().filename().c_str());
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      if (!WaitFor([&] { return kill(pid, 0) != 0; }, 2000)) kill(pid, SIGKILL);
    }
  }

  std::string Dir;  // scratch files of this test: the tmux servers' sockets, the probe's log
  std::string Log;
};

TEST_F(TmuxSession, PagesKeysResizeAndTheWayOut) {
  RunCommand(Tmux("new-session -d -x 80 -y 25 -e COLORTERM=truecolor '" +
                  std::string(TERMINAL_PROBE) + " chars " + Log +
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

// GNU screen started in tmux inherits TMUX, but it answers the terminal type query itself and
// keeps no alternate screen: the end clears the screen and leaves the cursor at the start of
// the top line, where the shell's next text comes.
TEST_F(TmuxSession, GnuScreenInsideTmuxEndsOnAClearScreen) {
  if (RunCommand("screen -v 2>/dev/null").empty()) GTEST_SKIP() << "GNU screen is not installed";
  RunCommand(Tmux("new-session -d -x 100 -y 30 'sh " +
                  Script("tmux.sh", GnuScreen(ProbeBetweenLines())) + "'"));
  ASSERT_TRUE(WaitFor([&] { return Capture().find("probe chars") != std::string::npos; }))
      << Capture();
  RunCommand(Tmux("send-keys q"));
  ASSERT_TRUE(WaitFor([&] { return Capture().find("after the probe") != std::string::npos; }))
      << Capture();
  const std::string shown = Capture();
  std::vector<std::string> rows = Lines(shown);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(RightTrimmed(rows[0]), "after the probe") << shown;
  std::string below;
  for (std::size_t r = 1; r < rows.size(); r++) below += RightTrimmed(rows[r]);
  EXPECT_EQ(below, "") << shown;
}

// tmux started in GNU screen (itself in tmux here, for a terminal of a known size) answers the
// terminal type query before screen can: the end brings the user's screen back from tmux's
// alternate screen, and the shell goes on below the user's line.
TEST_F(TmuxSession, TmuxInsideGnuScreenEndsOnTheUsersScreen) {
  if (RunCommand("screen -v 2>/dev/null").empty()) GTEST_SKIP() << "GNU screen is not installed";
  const std::string innerTmux =
      Script("inner.sh", "unset TMUX\nexec " +
                             Tmux("new-session 'sh " + ProbeBetweenLines() + "'", KInner) + "\n");
  RunCommand(
      Tmux("new-session -d -x 100 -y 30 'sh " + Script("tmux.sh", GnuScreen(innerTmux)) + "'"));
  auto shown = [&] { return Capture(false, KInner); };
  ASSERT_TRUE(WaitFor([&] { return shown().find("probe chars") != std::string::npos; })) << shown();
  RunCommand(Tmux("send-keys q", KInner));
  ASSERT_TRUE(WaitFor([&] { return shown().find("after the probe") != std::string::npos; }))
      << shown();
  std::vector<std::string> rows = Lines(shown());
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(RightTrimmed(rows[0]), "user screen") << shown();
  EXPECT_EQ(RightTrimmed(rows[1]), "after the probe") << shown();
  EXPECT_EQ(shown().find("probe chars"), std::string::npos) << shown();
  EXPECT_EQ(RunCommand(Tmux("display -p '#{alternate_on}'", KInner)), "0\n");
}

}  // namespace
