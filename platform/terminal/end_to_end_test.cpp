// End-to-end tests of the terminal back end: the probe program runs on a pty, its output goes
// into libvterm (an in-process terminal emulator), and the tests read back what that terminal
// shows, cell by cell, in each colour tier; they also type keys and send signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "platform/terminal/terminal.h"

using namespace platform;
using namespace platform::terminal;

namespace {

/* === Expected looks, stated independently of the code under test === */

constexpr std::uint32_t kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr int kXterm256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                               240, 63, 83, 87, 203, 207, 227, 231};
constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

struct TierCase {
  const char* Name;
  ColourTier Tier;
  std::map<std::string, std::string> Environment;  // empty value: unset
};

const TierCase kTiers[] = {
    {"24-bit",
     ColourTier::kTrueColour,
     {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"NO_COLOR", ""}}},
    {"256", ColourTier::k256, {{"TERM", "xterm-256color"}, {"COLORTERM", ""}, {"NO_COLOR", ""}}},
    {"16", ColourTier::k16, {{"TERM", "xterm"}, {"COLORTERM", ""}, {"NO_COLOR", ""}}},
    {"monochrome by NO_COLOR",
     ColourTier::kMonochrome,
     {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"NO_COLOR", "1"}}},
    {"monochrome by a terminal without colours",
     ColourTier::kMonochrome,
     {{"TERM", "vt100"}, {"COLORTERM", ""}, {"NO_COLOR", ""}}},
};

const std::map<std::string, std::string> kDefaultEnvironment = kTiers[0].Environment;

bool SameColour(const VTermColor& got, int pc, ColourTier tier) {
  switch (tier) {
    case ColourTier::kTrueColour:
      return VTERM_COLOR_IS_RGB(&got) && got.rgb.red == (kPalette[pc] >> 16) &&
             got.rgb.green == ((kPalette[pc] >> 8) & 0xFF) && got.rgb.blue == (kPalette[pc] & 0xFF);
    case ColourTier::k256:
      return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == kXterm256[pc];
    case ColourTier::k16:
      return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == kAnsi[pc];
    case ColourTier::kMonochrome:
      return false;
  }
  return false;
}

/* === The probe on a pty, seen through libvterm === */

struct Session {
  VTerm* Vt = nullptr;
  VTermScreen* Screen = nullptr;
  int Master = -1;
  pid_t Pid = -1;
  int Status = -1;
  bool AltScreen = false;
  bool CursorVisible = true;
  int CursorShape = 0;
  bool AnswerKitty = false;  // answer the kitty keyboard query, as kitty would
  bool Silent = false;       // answer no query at all, as a serial line would
  bool HoldAnswers = false;  // keep the answers in HeldAnswers until ReleaseAnswers (a slow link)
  std::string TerminalType;  // not empty: the answer to CSI > c, in place of libvterm's own
  std::string HeldAnswers;   // answers held back
  bool AsJob = false;        // run the probe as a job of a small shell (RunAsJob)
  bool Closed = false;
  std::string Output;  // everything the probe wrote
  std::string LogPath;

  static int OnProperty(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Session*>(user);
    if (prop == VTERM_PROP_ALTSCREEN) self->AltScreen = value->boolean;
    if (prop == VTERM_PROP_CURSORVISIBLE) self->CursorVisible = value->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) self->CursorShape = value->number;
    return 1;
  }

  // inputSlave: a terminal other than the probe's own to take its standard input from.
  void Start(const std::string& page, const std::map<std::string, std::string>& environment,
             int columns = 80, int rows = 25, int inputSlave = -1) {
    static const VTermScreenCallbacks callbacks = {nullptr, nullptr, nullptr, OnProperty,
                                                   nullptr, nullptr, nullptr, nullptr};
    Vt = vterm_new(rows, columns);
    vterm_set_utf8(Vt, 1);
    Screen = vterm_obtain_screen(Vt);
    vterm_screen_set_callbacks(Screen, &callbacks, this);
    vterm_screen_enable_altscreen(Screen, 1);
    vterm_screen_reset(Screen, 1);
    Feed("user screen\r\n");
    LogPath = ::testing::TempDir() + "probe_" + std::to_string(getpid()) + "_" + page + ".log";
    std::remove(LogPath.c_str());
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    Pid = forkpty(&Master, nullptr, nullptr, &size);
    if (Pid == 0) {
      if (inputSlave >= 0) dup2(inputSlave, STDIN_FILENO);
      for (const auto& [name, value] : environment) {
        if (value.empty())
          unsetenv(name.c_str());
        else
          setenv(name.c_str(), value.c_str(), 1);
      }
      if (AsJob) RunAsJob(page);
      execl(TERMINAL_PROBE, "terminal_probe", page.c_str(), LogPath.c_str(), nullptr);
      _exit(127);
    }
    ASSERT_GT(Pid, 0);
  }

  // The part of a shell with job control, in the child that owns the pty: the probe runs in a
  // process group of its own in the foreground (a stop signal is only obeyed there: a process
  // group without a parent in the session drops it). When the probe stops, this takes the
  // terminal back, writes "stopped" and waits for a line (the fg command), then gives the
  // terminal back and lets the probe go on. Ends as the probe ends.
  [[noreturn]] void RunAsJob(const std::string& page) {
    signal(SIGTTOU, SIG_IGN);  // the terminal changes hands from the background
    pid_t job = fork();
    if (job == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the shell, whatever ends it
      setpgid(0, 0);
      tcsetpgrp(STDIN_FILENO, getpid());
      signal(SIGTTOU, SIG_DFL);
      execl(TERMINAL_PROBE, "terminal_probe", page.c_str(), LogPath.c_str(), nullptr);
      _exit(127);
    }
    setpgid(job, job);
    int jobStatus = 0;
    while (waitpid(job, &jobStatus, WUNTRACED) == job && WIFSTOPPED(jobStatus)) {
      tcsetpgrp(STDIN_FILENO, getpid());
      const char kStopped[] = "stopped\r\n";
      ssize_t ignored = write(STDOUT_FILENO, kStopped, sizeof kStopped - 1);
      char line[64];
      ignored = read(STDIN_FILENO, line, sizeof line);
      (void)ignored;
      tcsetpgrp(STDIN_FILENO, job);
      kill(-job, SIGCONT);
    }
    if (WIFSIGNALED(jobStatus)) {
      signal(WTERMSIG(jobStatus), SIG_DFL);
      kill(getpid(), WTERMSIG(jobStatus));
    }
    _exit(WIFEXITED(jobStatus) ? WEXITSTATUS(jobStatus) : 1);
  }

  ~Session() {
    if (Pid > 0 && Status == -1) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    if (Master >= 0) close(Master);
    if (Vt != nullptr) vterm_free(Vt);
    if (!LogPath.empty()) std::remove(LogPath.c_str());
  }

  void Feed(std::string_view bytes) {
    vterm_input_write(Vt, bytes.data(), bytes.size());
    char answer[256];
    std::size_t length;
    while ((length = vterm_output_read(Vt, answer, sizeof answer)) > 0) {
      Answer(std::string(answer, length));
    }
  }

  // What the terminal answers to the program's queries: typed, held back or dropped.
  void Answer(std::string answers) {
    const std::size_t typeAnswer = answers.find("\x1b[>");
    if (!TerminalType.empty() && typeAnswer != std::string::npos) {
      answers.replace(typeAnswer, answers.find('c', typeAnswer) + 1 - typeAnswer, TerminalType);
    }
    if (Silent) return;
    if (HoldAnswers)
      HeldAnswers += answers;
    else
      Type(answers);
  }

  // Types the answers held back, in two parts cut at `cut` as a slow link may deliver them,
  // the second after the time a lone Esc waits for the rest of its sequence.
  void ReleaseAnswers(std::size_t cut) {
    Type(HeldAnswers.substr(0, cut));
    auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    WaitFor([&] { return std::chrono::steady_clock::now() >= due; });
    Type(HeldAnswers.substr(cut));
    HeldAnswers.clear();
    HoldAnswers = false;
  }

  void Type(const std::string& bytes) {
    if (Master >= 0 && !Closed) {
      ssize_t ignored = write(Master, bytes.data(), bytes.size());
      (void)ignored;
    }
  }

  // Reads what the probe wrote within the time (one read); false once the pty is closed.
  bool Pump(int milliseconds) {
    if (Closed) return false;
    struct pollfd fd = {Master, POLLIN, 0};
    if (poll(&fd, 1, milliseconds) <= 0) return true;
    char buffer[8192];
    ssize_t got = read(Master, buffer, sizeof buffer);
    if (got <= 0) {
      Closed = true;
      return false;
    }
    std::string_view chunk(buffer, static_cast<std::size_t>(got));
    if (AnswerKitty && chunk.find("\x1b[?u") != std::string_view::npos) Answer("\x1b[?0u");
    Output.append(chunk);
    Feed(chunk);
    return true;
  }

  bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!Pump(20)) return done();
    }
    return true;
  }

  // Reads everything up to the probe's end and returns its wait status.
  int Finish(int milliseconds = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (Pump(20) && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(Pid, &Status, WNOHANG) == Pid) {
        while (Pump(50)) {
        }
        return Status;
      }
    }
    if (Status == -1 && waitpid(Pid, &Status, WNOHANG) != Pid) {
      kill(Pid, SIGKILL);
      waitpid(Pid, &Status, 0);
    }
    return Status;
  }

  void Resize(int columns, int rows) {
    vterm_set_size(Vt, rows, columns);
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(Master, TIOCSWINSZ, &size);
  }

  VTermScreenCell Cell(int column, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(Screen, VTermPos{row, column}, &cell);
    return cell;
  }

  std::string RowText(int row) const {
    int columns = 0, rows = 0;
    vterm_get_size(Vt, &rows, &columns);
    char text[1024] = {};
    std::size_t length =
        vterm_screen_get_text(Screen, text, sizeof text - 1, VTermRect{row, row + 1, 0, columns});
    return std::string(text, length);
  }

  std::string ScreenText() const {
    int columns = 0, rows = 0;
    vterm_get_size(Vt, &rows, &columns);
    std::string all;
    for (int row = 0; row < rows; row++) all += RowText(row) + "\n";
    return all;
  }

  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(Vt), &pos);
    return pos;
  }

  std::vector<std::string> LogLines() const {
    std::ifstream in(LogPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

/* === The expected display === */

struct Display {
  std::uint8_t Cells[kScreenRows][kScreenCols][2];
  Display() {
    for (auto& row : Cells) {
      for (auto& cell : row) {
        cell[0] = ' ';
        cell[1] = 0x07;
      }
    }
  }
  void Put(int column, int row, std::uint8_t c, std::uint8_t a) {
    Cells[row][column][0] = c;
    Cells[row][column][1] = a;
  }
  void Text(int column, int row, const std::string& text, std::uint8_t a) {
    for (std::size_t i = 0; i < text.size(); i++) {
      Put(column + static_cast<int>(i), row, static_cast<std::uint8_t>(text[i]), a);
    }
  }
};

Display CharactersPage(bool mono) {
  Display d;
  d.Text(0, 0, mono ? "probe chars mono" : "probe chars colour", 0x07);
  for (int c = 0; c < 256; c++) d.Put(8 + c % 64, 2 + c / 64, static_cast<std::uint8_t>(c), 0x07);
  return d;
}

Display AttributesPage(bool mono) {
  Display d;
  d.Text(0, 0, mono ? "probe attrs mono" : "probe attrs colour", 0x07);
  for (int a = 0; a < 256; a++) {
    d.Put(8 + (a % 16) * 4, 4 + a / 16, 'X', static_cast<std::uint8_t>(a));
    d.Put(9 + (a % 16) * 4, 4 + a / 16, 0xDB, static_cast<std::uint8_t>(a));
  }
  return d;
}

// Differences between what the terminal shows and the display (an empty list when it matches).
// Blinking cells may show their glyph or a blank.
std::vector<std::string> Differences(const Session& s, const Display& d, ColourTier tier,
                                     int left = 0, int top = 0) {
  std::vector<std::string> found;
  for (int row = 0; row < kScreenRows && found.size() < 8; row++) {
    for (int col = 0; col < kScreenCols && found.size() < 8; col++) {
      const std::uint8_t c = d.Cells[row][col][0], a = d.Cells[row][col][1];
      VTermScreenCell cell = s.Cell(left + col, top + row);
      char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
      const bool hidden = tier == ColourTier::kMonochrome && (a & 0x77) == 0;
      char32_t glyph = hidden ? U' ' : GlyphOf(c);
      bool glyphOk = shown == glyph || ((a & platform::kBlinkBit) && shown == U' ');
      bool lookOk;
      if (tier == ColourTier::kMonochrome) {
        const bool reverse = (a & 0x77) == 0x70;
        const bool plain = hidden || reverse;
        lookOk = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) &&
                 cell.attrs.reverse == reverse && cell.attrs.bold == (!plain && (a & 0x08) != 0) &&
                 (cell.attrs.underline != 0) == (!plain && (a & 0x07) == 1);
      } else {
        lookOk = SameColour(cell.fg, a & 0x0F, tier) &&
                 SameColour(cell.bg, (a >> 4) & 0x07, tier) && !cell.attrs.bold &&
                 !cell.attrs.blink;
      }
      if (!glyphOk || !lookOk) {
        std::ostringstream what;
        what << "cell " << col << "," << row << " char " << int(c) << " attr " << int(a)
             << ": shows U+" << std::hex << static_cast<unsigned>(shown)
             << (lookOk ? "" : " in the wrong look");
        found.push_back(what.str());
      }
    }
  }
  return found;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

bool ModesRestored(int master) {
  struct termios modes {};
  return tcgetattr(master, &modes) == 0 && (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO);
}

/* === Tests === */

TEST(EndToEnd, AllCharactersInEachTier) {
  for (const TierCase& t : kTiers) {
    SCOPED_TRACE(t.Name);
    Session s;
    s.Start("chars", t.Environment);
    const bool mono = t.Tier == ColourTier::kMonochrome;
    Display page = CharactersPage(mono);
    // The cursor comes at the end of the update, which may reach the pty after its cells.
    bool shown = s.WaitFor([&] {
      return Differences(s, page, t.Tier).empty() && s.CursorVisible &&
             s.CursorShape == VTERM_PROP_CURSORSHAPE_UNDERLINE && s.Cursor().col == 5 &&
             s.Cursor().row == 20;
    });
    EXPECT_TRUE(shown) << Join(Differences(s, page, t.Tier));
    EXPECT_TRUE(s.AltScreen);
    EXPECT_TRUE(s.CursorVisible);
    EXPECT_EQ(s.CursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    EXPECT_EQ(s.Cursor().col, 5);
    EXPECT_EQ(s.Cursor().row, 20);
    EXPECT_EQ(s.Output.find("\x1b[5m"), std::string::npos);  // blinking is the program's own

    s.Type("q");
    int status = s.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(s.AltScreen);
    EXPECT_TRUE(s.CursorVisible);
    // A VT100 has no alternate screen: the end clears the screen instead.
    EXPECT_EQ(s.RowText(0), t.Environment.at("TERM") == "vt100" ? "" : "user screen");
    EXPECT_TRUE(ModesRestored(s.Master));
  }
}

// Whether the terminal keeps an alternate screen: the multiplexer that answers the terminal type
// query says, where one answers; elsewhere the environment and the terminal type tell.
TEST(EndToEnd, WithoutAnAlternateScreenTheEndClearsTheScreen) {
  const std::string kScreenAnswer = "\x1b[>83;40900;0c", kTmuxAnswer = "\x1b[>84;0;0c";
  const std::string kStyOfScreen = "1.tty.host", kTmuxOfTmux = "/tmp/tmux-0/default,1,0";
  const struct {
    const char* Name;
    std::map<std::string, std::string> Environment;
    std::string TerminalType;  // empty: libvterm's own answer, which names no multiplexer
    bool AlternateScreen;
  } cases[] = {
      {"xterm", {{"TERM", "xterm-256color"}, {"STY", ""}, {"TMUX", ""}}, "", true},
      {"Linux console", {{"TERM", "linux"}, {"STY", ""}, {"TMUX", ""}}, "", false},
      {"GNU screen", {{"TERM", "screen"}, {"STY", kStyOfScreen}, {"TMUX", ""}}, "", false},
      {"tmux", {{"TERM", "screen"}, {"STY", ""}, {"TMUX", kTmuxOfTmux}}, "", true},
      {"GNU screen answering",
       {{"TERM", "screen"}, {"STY", kStyOfScreen}, {"TMUX", ""}},
       kScreenAnswer,
       false},
      {"GNU screen inside tmux (TMUX inherited)",
       {{"TERM", "screen"}, {"STY", kStyOfScreen}, {"TMUX", kTmuxOfTmux}},
       kScreenAnswer,
       false},
      {"tmux inside GNU screen (STY inherited)",
       {{"TERM", "tmux-256color"}, {"STY", kStyOfScreen}, {"TMUX", kTmuxOfTmux}},
       kTmuxAnswer,
       true},
      {"tmux without TMUX, inside GNU screen",
       {{"TERM", "screen"}, {"STY", kStyOfScreen}, {"TMUX", ""}},
       kTmuxAnswer,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Session s;
    s.TerminalType = c.TerminalType;
    s.Start("chars", c.Environment);
    ASSERT_TRUE(s.WaitFor([&] { return s.RowText(0).find("probe chars") != std::string::npos; }));
    s.Type("q");
    int status = s.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The terminal here has an alternate screen either way; where the program believes there is
    // none, the user's screen comes back and is cleared, the cursor at the start of a line.
    EXPECT_EQ(s.RowText(0), c.AlternateScreen ? "user screen" : "");
    EXPECT_EQ(s.ScreenText().find("probe"), std::string::npos);
    EXPECT_EQ(s.Cursor().col, 0);
    if (!c.AlternateScreen) {
      EXPECT_EQ(s.Cursor().row, 0);
    }
    EXPECT_TRUE(ModesRestored(s.Master));
  }
}

TEST(EndToEnd, TheSuspendKeyStopsWithTheScreenBackInEitherKeyProtocol) {
  for (bool kitty : {false, true}) {
    SCOPED_TRACE(kitty ? "kitty keyboard protocol" : "legacy bytes");
    Session s;
    s.AnswerKitty = kitty;
    s.AsJob = true;
    s.Start("keys", kDefaultEnvironment);
    ASSERT_TRUE(s.WaitFor([&] {
      return s.RowText(0).find("probe keys") != std::string::npos &&
             (!kitty || s.Output.find("\x1b[>29u") != std::string::npos);
    }));
    s.Type(kitty ? "\x1b[122;5u" : "\x1a");  // Ctrl-Z
    ASSERT_TRUE(s.WaitFor([&] { return s.RowText(1) == "stopped"; })) << s.ScreenText();
    EXPECT_FALSE(s.AltScreen);
    EXPECT_TRUE(s.CursorVisible);
    EXPECT_EQ(s.RowText(0), "user screen");
    EXPECT_TRUE(ModesRestored(s.Master));
    const std::size_t taken = s.Output.size();
    s.Type("fg\n");
    ASSERT_TRUE(s.WaitFor([&] {
      return s.AltScreen && s.RowText(0).find("probe keys") != std::string::npos;
    })) << s.ScreenText();
    if (kitty) {
      EXPECT_NE(s.Output.find("\x1b[>29u", taken), std::string::npos);  // the protocol again
    }
    s.Type(kitty ? "\x1b[97u" : "a");
    ASSERT_TRUE(s.WaitFor([&] { return s.LogLines().size() == 1; }));
    s.Type(kitty ? "\x1b[113u" : "q");
    int status = s.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Ctrl-Z is no keystroke.
    EXPECT_EQ(s.LogLines(), (std::vector<std::string>{"30 97 0", "16 113 0", "exit chain"}));
    EXPECT_EQ(s.RowText(0), "user screen");
  }
}

TEST(EndToEnd, TheQuitKeyEndsAsSigquitWouldInEitherKeyProtocol) {
  for (bool kitty : {false, true}) {
    SCOPED_TRACE(kitty ? "kitty keyboard protocol" : "legacy bytes");
    Session s;
    s.AnswerKitty = kitty;
    s.Start("keys", kDefaultEnvironment);
    ASSERT_TRUE(s.WaitFor([&] { return s.RowText(0).find("probe keys") != std::string::npos; }));
    if (kitty) {  // taken once the answer is in, which may be after the first page
      ASSERT_TRUE(s.WaitFor([&] { return s.Output.find("\x1b[>29u") != std::string::npos; }));
    }
    s.Type(kitty ? "\x1b[97u" : "a");
    ASSERT_TRUE(s.WaitFor([&] { return s.LogLines().size() == 1; }));
    s.Type(kitty ? "\x1b[92;5u" : "\x1c");  // Ctrl-backslash
    int status = s.Finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGQUIT) << status;
    EXPECT_EQ(s.LogLines(), std::vector<std::string>{"30 97 0"});  // Ctrl-\ is no keystroke
    EXPECT_FALSE(s.AltScreen);
    EXPECT_TRUE(s.CursorVisible);
    EXPECT_EQ(s.RowText(0), "user screen");
    EXPECT_TRUE(ModesRestored(s.Master));
  }
}

TEST(EndToEnd, AllAttributesInEachTier) {
  for (const TierCase& t : kTiers) {
    SCOPED_TRACE(t.Name);
    Session s;
    s.Start("attrs", t.Environment);
    Display page = AttributesPage(t.Tier == ColourTier::kMonochrome);
    bool shown =
        s.WaitFor([&] { return Differences(s, page, t.Tier).empty() && !s.CursorVisible; });
    EXPECT_TRUE(shown) << Join(Differences(s, page, t.Tier));
    EXPECT_FALSE(s.CursorVisible);
  }
}

TEST(EndToEnd, BlinkingCellsBlinkAndOthersStay) {
  Session s;
  s.Start("blink", kDefaultEnvironment);
  auto word = [&](int column) {
    std::string text;
    for (int i = 0; i < 5; i++) text += static_cast<char>(s.Cell(column + i, 7).chars[0]);
    return text;
  };
  bool on = false, off = false, stillAlways = true;
  s.WaitFor(
      [&] {
        if (s.Cell(10, 5).chars[0] != 0x2554) return false;  // the frame is not drawn yet
        on = on || word(14) == "BLINK";
        off = off || word(14) == std::string(5, '\0') || word(14) == "     ";
        stillAlways = stillAlways && word(22) == "STILL";
        return on && off;
      },
      3000);
  EXPECT_TRUE(on);
  EXPECT_TRUE(off);
  EXPECT_TRUE(stillAlways);
  // Blinking keeps the colours: yellow on blue in both phases.
  EXPECT_TRUE(SameColour(s.Cell(14, 7).bg, 1, ColourTier::kTrueColour));
  EXPECT_EQ(s.Cell(30, 8).chars[0], 0x2551u);
}

TEST(EndToEnd, EveryFrameOfAnAnimationIsSeen) {
  Session s;
  s.Start("frames", kDefaultEnvironment);
  // Each frame is sent as it is drawn (reads may join frames, so the output is searched).
  auto framesSent = [&] {
    int count = 0;
    for (int frame = 0; frame < 10; frame++) {
      count += s.Output.find("frame " + std::to_string(frame)) != std::string::npos;
    }
    return count;
  };
  EXPECT_TRUE(s.WaitFor([&] { return framesSent() == 10; })) << framesSent();
  EXPECT_TRUE(s.WaitFor([&] { return s.RowText(12).find("frame 9") == 19; })) << s.RowText(12);
  s.Type("q");
  s.Finish();
}

TEST(EndToEnd, KeysArriveAsPcKeystrokes) {
  Session s;
  s.Start("keys", kDefaultEnvironment);
  ASSERT_TRUE(s.WaitFor([&] { return s.RowText(0).find("probe keys") != std::string::npos; }));
  const struct {
    std::string Bytes;
    std::string Logged;  // scan character flags
  } keys[] = {
      {"a", "30 97 0"},          {"\x1b", "1 27 0"},  // a lone Esc, told apart by the wait
      {"\x1b[A", "72 0 0"},      {"\x1b[1;5D", "115 0 4"},
      {"\x1bq", "16 0 8"},       {"\x1b[27;5;13~", "28 10 4"},
      {"\x1b[200~", ""},                                   // not a key: swallowed
      {"\x1b[24;5~", "138 0 4"}, {"\x1b[2~", "82 0 128"},  // Ins toggles the Insert flag
      {"\x1b[2~", "82 0 0"},
  };
  std::vector<std::string> expected;
  for (const auto& key : keys) {
    s.Type(key.Bytes);
    if (!key.Logged.empty()) expected.push_back(key.Logged);
    // The next key goes only once this one is in: keys apart, as typed.
    s.WaitFor([&] { return s.LogLines().size() >= expected.size(); }, 2000);
  }
  EXPECT_EQ(s.LogLines(), expected);
  EXPECT_NE(s.Output.find("\x1b[>4;2m"), std::string::npos);  // modifyOtherKeys asked for
  s.Type("q");
  int status = s.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(s.Output.find("\x1b[>4m"), std::string::npos);
}

TEST(EndToEnd, KittyKeyboardWhereTheTerminalAnswers) {
  Session s;
  s.AnswerKitty = true;
  s.Start("keys", kDefaultEnvironment);
  ASSERT_TRUE(s.WaitFor([&] { return s.Output.find("\x1b[>29u") != std::string::npos; }));
  s.Type("\x1b[57413;129u");  // keypad plus, Num Lock on
  s.Type("\x1b[97;65u");      // a with Caps Lock
  s.Type("\x1b[57441;2u");    // left Shift alone: no keystroke
  s.Type("\x1b[27u");         // Esc, no wait needed
  s.WaitFor([&] { return s.LogLines().size() >= 3; }, 2000);
  EXPECT_EQ(s.LogLines(), (std::vector<std::string>{"78 43 32", "30 65 64", "1 27 0"}));
  s.Type("\x1b[113u");
  int status = s.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(s.Output.find("\x1b[<u"), std::string::npos);
  EXPECT_FALSE(s.AltScreen);
}

// Over a slow link the answers come long after the start (here 300 ms, where a local terminal
// takes a few) and may come cut in two: the program draws and takes keys meanwhile, takes the
// kitty protocol once its answer comes, and reads no byte of an answer as a key.
TEST(EndToEnd, ASlowTerminalsAnswersAreTakenWhenTheyComeAndNeverAsKeys) {
  Session s;
  s.AnswerKitty = true;
  s.HoldAnswers = true;
  const auto started = std::chrono::steady_clock::now();
  s.Start("keys", kDefaultEnvironment);
  // The page is drawn while every answer is still held back.
  ASSERT_TRUE(s.WaitFor([&] { return s.RowText(0).find("probe keys") != std::string::npos; }));
  ASSERT_EQ(s.HeldAnswers.find("\x1b[?0u"), 0u) << s.HeldAnswers;
  EXPECT_EQ(s.Output.find("\x1b[>29u"), std::string::npos);
  s.Type("a");  // meanwhile keys come in the legacy forms
  ASSERT_TRUE(s.WaitFor([&] { return s.LogLines().size() == 1; }));
  const auto due = started + std::chrono::milliseconds(300);
  s.WaitFor([&] { return std::chrono::steady_clock::now() >= due; });
  s.ReleaseAnswers(std::string("\x1b[?0").size());  // cut inside the kitty answer
  ASSERT_TRUE(s.WaitFor([&] { return s.Output.find("\x1b[>29u") != std::string::npos; }));
  s.Type("\x1b[57413;129u");  // keypad plus with Num Lock: only the kitty protocol tells these
  ASSERT_TRUE(s.WaitFor([&] { return s.LogLines().size() == 2; }));
  s.Type("\x1b[113u");
  int status = s.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(s.LogLines(),
            (std::vector<std::string>{"30 97 0", "78 43 32", "16 113 0", "exit chain"}));
  EXPECT_FALSE(s.AltScreen);
}

// The rules of the machine that every back end shares (platform_test checks the same on the
// memory back end): a mode that is no text mode becomes mode 3, a text mode stays; page 8 is
// page 0, and the pages without cell memory read blank.
TEST(EndToEnd, VideoModesAndPageNumbersFollowTheSharedMachine) {
  Session s;
  s.Start("machine", kDefaultEnvironment);
  ASSERT_TRUE(s.WaitFor([&] { return s.RowText(0).find("probe machine") != std::string::npos; }));
  EXPECT_EQ(s.RowText(2).substr(0, 6), "     M");
  s.Type("q");
  int status = s.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(s.LogLines(), (std::vector<std::string>{"mode 19 3", "mode 2 2", "mode 3 3",
                                                    "page 0 77 30", "page 1 32 7", "page 8 77 30",
                                                    "page 9 32 7", "16 113 0", "exit chain"}));
}

// A terminal that answers none of the start-up queries still gets the program and its keys;
// answers that come after the device attributes answer, the last, are dropped, never keys.
TEST(EndToEnd, ATerminalThatAnswersNothingStillStarts) {
  const struct {
    const char* Name;
    std::string StrayAnswers;  // typed after the page is drawn
  } cases[] = {
      {"never an answer", ""},
      {"a kitty answer after the device attributes", "\x1b[?62;22c\x1b[?0u"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Session s;
    s.Silent = true;
    s.Start("keys", kDefaultEnvironment);
    ASSERT_TRUE(s.WaitFor([&] { return s.RowText(0).find("probe keys") != std::string::npos; }));
    s.Type("a");
    ASSERT_TRUE(s.WaitFor([&] { return s.LogLines().size() == 1; }));
    s.Type(c.StrayAnswers);
    s.Type("q");
    int status = s.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(s.LogLines(), (std::vector<std::string>{"30 97 0", "16 113 0", "exit chain"}));
    EXPECT_EQ(s.Output.find("\x1b[>29u"), std::string::npos);
    EXPECT_FALSE(s.AltScreen);
  }
}

TEST(EndToEnd, CtrlCAndSigintEndThroughTheExitChain) {
  for (bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "SIGINT" : "Ctrl-C");
    Session s;
    s.Start("keys", kDefaultEnvironment);
    ASSERT_TRUE(s.WaitFor([&] { return s.RowText(0).find("probe keys") != std::string::npos; }));
    if (bySignal)
      kill(s.Pid, SIGINT);
    else
      s.Type("\x03");
    int status = s.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    EXPECT_EQ(s.LogLines(), std::vector<std::string>{"exit chain"});
    EXPECT_FALSE(s.AltScreen);
    EXPECT_TRUE(ModesRestored(s.Master));
  }
}

TEST(EndToEnd, FatalSignalsRestoreTheTerminal) {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV}) {
    SCOPED_TRACE(signal);
    Session s;
    s.Start("chars", kDefaultEnvironment);
    ASSERT_TRUE(
        s.WaitFor([&] { return s.AltScreen && s.RowText(0).find("probe") != std::string::npos; }));
    kill(s.Pid, signal);
    int status = s.Finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(s.AltScreen);
    EXPECT_TRUE(s.CursorVisible);
    EXPECT_EQ(s.RowText(0), "user screen");
    EXPECT_TRUE(ModesRestored(s.Master));
  }
}

TEST(EndToEnd, ErrorStopShowsItsMessageOnTheUsersScreen) {
  Session s;
  s.Start("error", kDefaultEnvironment);
  int status = s.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 203) << status;
  EXPECT_FALSE(s.AltScreen);
  EXPECT_EQ(s.RowText(1), "ordtour: run-time error 203: heap overflow");
}

TEST(EndToEnd, LargerTerminalCentresTheDisplayInTheBorderColour) {
  Session s;
  s.Start("chars", kDefaultEnvironment, 100, 31);
  Display page = CharactersPage(false);
  bool shown =
      s.WaitFor([&] { return Differences(s, page, ColourTier::kTrueColour, 10, 3).empty(); });
  EXPECT_TRUE(shown) << Join(Differences(s, page, ColourTier::kTrueColour, 10, 3));
  for (VTermPos pos :
       {VTermPos{0, 0}, VTermPos{2, 9}, VTermPos{3, 9}, VTermPos{3, 90}, VTermPos{30, 99}}) {
    SCOPED_TRACE(std::to_string(pos.col) + "," + std::to_string(pos.row));
    EXPECT_TRUE(SameColour(s.Cell(pos.col, pos.row).bg, 1, ColourTier::kTrueColour));  // blue
  }
  EXPECT_EQ(s.Cursor().col, 15);
  EXPECT_EQ(s.Cursor().row, 23);

  // A resize draws everything again in its new place.
  s.Resize(90, 27);
  shown = s.WaitFor([&] { return Differences(s, page, ColourTier::kTrueColour, 5, 1).empty(); });
  EXPECT_TRUE(shown) << Join(Differences(s, page, ColourTier::kTrueColour, 5, 1));
}

TEST(EndToEnd, SmallTerminalShowsANoticeUntilItIsLargeEnough) {
  Session s;
  s.Start("chars", kDefaultEnvironment, 80, 24);
  ASSERT_TRUE(s.WaitFor([&] { return s.ScreenText().find("80 x 24") != std::string::npos; }))
      << s.ScreenText();
  EXPECT_TRUE(s.ScreenText().find("80 x 25") != std::string::npos);
  s.Resize(80, 25);
  Display page = CharactersPage(false);
  bool shown = s.WaitFor([&] { return Differences(s, page, ColourTier::kTrueColour).empty(); });
  EXPECT_TRUE(shown) << Join(Differences(s, page, ColourTier::kTrueColour));
  s.Type("q");
  s.Finish();
  EXPECT_EQ(s.LogLines(), (std::vector<std::string>{"16 113 0", "exit chain"}));
}

TEST(EndToEnd, EscOnTheSizeNoticeEndsCleanly) {
  Session s;
  s.Start("chars", kDefaultEnvironment, 60, 20);
  ASSERT_TRUE(s.WaitFor([&] { return s.ScreenText().find("60 x 20") != std::string::npos; }));
  s.Type("\x1b");
  int status = s.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(s.LogLines(), std::vector<std::string>{"exit chain"});
  EXPECT_FALSE(s.AltScreen);
}

TEST(EndToEnd, HangUpEndsTheProgram) {
  Session s;
  s.Start("keys", kDefaultEnvironment);
  ASSERT_TRUE(s.WaitFor([&] { return s.RowText(0).find("probe keys") != std::string::npos; }));
  close(s.Master);
  s.Master = -1;
  s.Closed = true;
  for (int i = 0; i < 300 && waitpid(s.Pid, &s.Status, WNOHANG) != s.Pid; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(WIFSIGNALED(s.Status) || WIFEXITED(s.Status)) << s.Status;
}

TEST(EndToEnd, EndOfInputEndsTheProgramThroughTheExitChain) {
  // Standard input on a terminal of its own, whose other end then goes away.
  int inputMaster = -1, inputSlave = -1;
  ASSERT_EQ(openpty(&inputMaster, &inputSlave, nullptr, nullptr, nullptr), 0);
  fcntl(inputMaster, F_SETFD, FD_CLOEXEC);  // only this end, so that closing it ends the input
  Session s;
  // Answers on the probe's own terminal, which is not its input, would find no reader there,
  // only the echo of a terminal left in its own modes, across the page.
  s.Silent = true;
  s.Start("keys", kDefaultEnvironment, 80, 25, inputSlave);
  close(inputSlave);
  ASSERT_TRUE(s.WaitFor([&] { return s.RowText(0).find("probe keys") != std::string::npos; }));
  ASSERT_EQ(write(inputMaster, "a", 1), 1);
  ASSERT_TRUE(s.WaitFor([&] { return s.LogLines().size() == 1; }));
  close(inputMaster);
  int status = s.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(s.LogLines(), (std::vector<std::string>{"30 97 0", "exit chain"}));
  EXPECT_FALSE(s.AltScreen);
}

TEST(EndToEnd, EndOfInputDuringStartUpStillRestores) {
  // The terminal's answers go to the probe's own terminal, not to its input: the input ends
  // while they are still awaited, and the end waits for them no longer.
  int inputMaster = -1, inputSlave = -1;
  ASSERT_EQ(openpty(&inputMaster, &inputSlave, nullptr, nullptr, nullptr), 0);
  fcntl(inputMaster, F_SETFD, FD_CLOEXEC);
  Session s;
  s.Start("keys", kDefaultEnvironment, 80, 25, inputSlave);
  close(inputSlave);
  ASSERT_TRUE(s.WaitFor([&] { return s.AltScreen; }));
  close(inputMaster);
  int status = s.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_FALSE(s.AltScreen);
  EXPECT_EQ(s.RowText(0), "user screen");
}

TEST(EndToEnd, NoTerminalMeansOneLineAndExitCode1) {
  // Standard input and output not a terminal.
  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execl(TERMINAL_PROBE, "terminal_probe", "keys", nullptr);
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  char buffer[512];
  ssize_t outBytes = read(out[0], buffer, sizeof buffer);
  ssize_t errBytes = read(err[0], buffer, sizeof buffer);
  close(out[0]);
  close(err[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(outBytes, 0);
  ASSERT_GT(errBytes, 0);
  std::string message(buffer, static_cast<std::size_t>(errBytes));
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;

  // A terminal of type "dumb": the same, and not one escape sequence.
  Session s;
  s.Start("keys", {{"TERM", "dumb"}});
  status = s.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(s.Output.find('\x1b'), std::string::npos) << s.Output;
  EXPECT_NE(s.Output.find("TERM"), std::string::npos);
}

}  // namespace
