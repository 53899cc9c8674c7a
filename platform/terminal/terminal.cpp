// The terminal back end of the platform layer: the back-end contract of pc.h made from a
// Linux terminal. It takes the terminal at start (raw input, the alternate screen), shows the
// shared machine's display whenever the program waits, turns terminal input into keystrokes,
// and puts the terminal back on every way out, signals and crashes included. In plain text
// (Showing::kText) it takes nothing: each key wait writes the display's text and reads a line.
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "platform/program/text_wait.h"
#include "platform/terminal/terminfo.h"

namespace platform {

using namespace terminal;  // the pure core: frames, updates, key decoding

namespace {

/* === State === */

bool Started = false;                     // StartPlatform has taken the terminal
bool PlainText = false;                   // Showing::kText: lines of text, no terminal
volatile sig_atomic_t TerminalTaken = 0;  // the terminal is in the program's modes now
struct termios SavedModes {};             // the terminal's modes before the program
struct termios RawModes {};               // the modes while the program runs
volatile sig_atomic_t KittyKeys = 0;      // keys come by the kitty protocol, not modifyOtherKeys
volatile sig_atomic_t ClearsAtEnd = 0;    // no alternate screen: the end clears the screen
TerminalLook Look;                        // colour tier and size of the terminal
bool MonochromeTerminal = false;          // NO_COLOR set, or fewer than 8 colours
bool LinuxConsole = false;                // TERM=linux: shift and lock state from the console
bool AnswersPending = false;              // start-up's queries sent, their last answer not come
std::int64_t QueriesSentMs = 0;           // when they were sent
int WakePipe[2] = {-1, -1};               // signal handlers write here to end a wait
int StderrCopy = -1;                      // holds standard error while the screen is taken
int OriginalStderr = -1;                  // standard error as the program found it

Frame Shown;                 // what the terminal shows, when ShownValid
std::uint8_t ShownMode = 0;  // the video mode Shown was drawn in
bool ShownValid = false;     // false: the terminal's contents are unknown
bool NoticeShown = false;    // the too-small notice is on the terminal

std::string InputBytes;     // input read but not yet decoded
std::deque<KeyEvent> Keys;  // keystrokes decoded but not yet taken

volatile sig_atomic_t InterruptPending = 0;  // SIGINT came: end through the exit chain
volatile sig_atomic_t RedrawPending = 0;     // resized or resumed: measure and redraw

// Taking the screen: the alternate screen, autowrap off, the cursor hidden, the application
// keypad; then one of the key modes.
constexpr char kTakeScreen[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b=";

// Key modes: kitty flags 1 disambiguate, 4 shifted keys, 8 every key as a sequence (keypad and
// lock states), 16 the text of the key; elsewhere xterm's modifyOtherKeys, level 2.
constexpr char kKittyKeyMode[] = "\x1b[>29u";
constexpr char kOtherKeysMode[] = "\x1b[>4;2m";

// Both key modes off: the kitty flags popped (nothing happens where none were pushed), then
// modifyOtherKeys off.
constexpr char kKeyModesOff[] = "\x1b[<u\x1b[>4m";

// Putting the screen back, after kKeyModesOff.
constexpr char kScreenBack[] =
    "\x1b>"         // keypad back to numeric mode
    "\x1b[0m"       // default colours
    "\x1b[?2026l"   // synchronized output off
    "\x1b[?7h"      // autowrap on
    "\x1b[?25h"     // cursor shown
    "\x1b[0 q"      // the terminal's own cursor shape
    "\x1b[?1049l";  // the user's screen back

// Where the terminal keeps no alternate screen, the program's last picture would stay and the
// shell go on in the middle of it: the screen is cleared instead (in the default colours, set
// before) and the cursor left at the start of the top line.
constexpr char kClearScreen[] = "\x1b[H\x1b[2J";

// Start-up asks three things: the kitty keyboard flags, the terminal's type (secondary device
// attributes) and the device attributes, which every terminal answers, last.
constexpr char kStartQueries[] = "\x1b[?u\x1b[>c\x1b[c";

// The terminal types that name a multiplexer in the answer to the secondary device attributes
// query. The innermost multiplexer answers it itself, so its word beats the environment's,
// which an inner one inherits from an outer one (GNU screen started in tmux has TMUX set).
struct MultiplexerRow {
  std::uint32_t TerminalType;
  bool AlternateScreen;
};

constexpr MultiplexerRow kMultiplexers[] = {
    {83, false},  // GNU screen: none, unless its altscreen setting is on
    {84, true},   // tmux
};

constexpr int kEscWaitMs = 50;  // how long a lone Esc waits for the rest of a sequence
// How long after the start-up queries the end still waits for their answers, which would reach
// the shell as typed text once the program is gone. Terminals on a local pty answer within
// 10 ms (bench/terminal_answers.sh); this leaves room for a slow network link. Only an end
// that comes this soon after the start, before the answers, waits at all.
constexpr int kLastAnswerWaitMs = 1000;

/* === Low-level I/O (these are safe in signal handlers) === */

void WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t done = posix::Retried([&] { return write(fd, data, length); });
    if (done <= 0) return;  // the terminal is gone; nothing more can be shown
    data += done;
    length -= static_cast<std::size_t>(done);
  }
}

void WriteAll(int fd, const std::string& text) {
  WriteAll(fd, text.data(), text.size());
}

template <std::size_t size>
void WriteConstant(const char (&text)[size]) {
  WriteAll(kStandardOutput, text, size - 1);
}

void RestoreTerminal() {
  if (!TerminalTaken) return;
  WriteConstant(kKeyModesOff);
  WriteConstant(kScreenBack);
  if (ClearsAtEnd) WriteConstant(kClearScreen);
  tcsetattr(kStandardInput, TCSADRAIN, &SavedModes);
  TerminalTaken = 0;
}

void TakeTerminal() {
  tcsetattr(kStandardInput, TCSADRAIN, &RawModes);
  WriteConstant(kTakeScreen);
  if (KittyKeys)
    WriteConstant(kKittyKeyMode);
  else
    WriteConstant(kOtherKeysMode);
  TerminalTaken = 1;
}

// What the program wrote to standard error while the screen was taken goes to the real
// standard error once the user's screen is back, so that it can be read.
void ReplayStderr() {
  if (StderrCopy < 0) return;
  dup2(OriginalStderr, kStandardError);
  char buffer[4096];
  lseek(StderrCopy, 0, SEEK_SET);
  for (;;) {
    const ssize_t got = posix::Retried([&] { return read(StderrCopy, buffer, sizeof buffer); });
    if (got <= 0) break;
    WriteAll(kStandardError, buffer, static_cast<std::size_t>(got));
  }
  close(StderrCopy);
  StderrCopy = -1;
}

void Wake() {
  int saved = errno;
  char byte = 0;
  if (WakePipe[1] >= 0) {
    ssize_t ignored = write(WakePipe[1], &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

/* === Signals === */

void OnInterrupt(int) {
  InterruptPending = 1;
  Wake();
}

void OnRedraw(int) {
  RedrawPending = 1;
  Wake();
}

// SIGCONT: the shell may have changed the modes while the program was stopped.
void OnContinue(int) {
  if (TerminalTaken) tcsetattr(kStandardInput, TCSADRAIN, &RawModes);
  OnRedraw(0);
}

// Signals that end the program (and crashes): the terminal back, then the default action.
void OnFatal(int signal) {
  RestoreTerminal();
  ReplayStderr();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);  // delivered as this handler returns (a crash faults again at once)
}

void OnSuspend(int) {
  int saved = errno;
  bool wasTaken = TerminalTaken;
  RestoreTerminal();
  struct sigaction stop {
  }, mine{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &mine);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &unblock, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
  if (wasTaken) TakeTerminal();
  RedrawPending = 1;
  Wake();
  errno = saved;
}

alignas(16) char AlternateStack[64 * 1024];  // crash handlers run here (the stack may be gone)

void Handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

void InstallSignalHandlers() {
  stack_t stack{};
  stack.ss_sp = AlternateStack;
  stack.ss_size = sizeof AlternateStack;
  sigaltstack(&stack, nullptr);
  Handle(SIGINT, OnInterrupt, SA_RESTART);
  Handle(SIGWINCH, OnRedraw, SA_RESTART);
  Handle(SIGCONT, OnContinue, SA_RESTART);
  Handle(SIGTSTP, OnSuspend, SA_RESTART);
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) Handle(signal, OnFatal, 0);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    Handle(signal, OnFatal, SA_ONSTACK);
  }
  signal(SIGPIPE, SIG_IGN);
}

/* === The terminal's capabilities and size === */

// One line on standard error and exit code 1, the terminal untouched; plain text needs none.
[[noreturn]] void RefuseTerminal(const char* why) {
  WriteFailure(RefusalText(why, NameOfProgram()));
  EndProgram(kRefusedExit);
}

void LearnTerminal(const std::string& term) {
  int colours = 8;
  bool direct = false;
  bool alternateScreen = true;
  ReadTerminfo(term.c_str(), colours, direct, alternateScreen);
  std::string colourTerm = GetEnvironment("COLORTERM");
  bool directName = term.size() > 7 && term.compare(term.size() - 7, 7, "-direct") == 0;
  direct = direct || colourTerm == "truecolor" || colourTerm == "24bit" || directName;
  LinuxConsole = term == "linux";
  // The guess until the terminal names its type, and where it names no multiplexer: GNU screen
  // (STY set) keeps no alternate screen unless its altscreen setting is on, whatever its
  // terminal type says; tmux (TMUX set) keeps one.
  const bool gnuScreen = !GetEnvironment("STY").empty() && GetEnvironment("TMUX").empty();
  ClearsAtEnd = !alternateScreen || LinuxConsole || gnuScreen;
  MonochromeTerminal = !GetEnvironment("NO_COLOR").empty() || colours < 8;
  Look.Tier = MonochromeTerminal ? ColourTier::kMonochrome
              : direct           ? ColourTier::kTrueColour
              : colours >= 256   ? ColourTier::k256
                                 : ColourTier::k16;
  Look.BrightBackgrounds = !LinuxConsole;
}

void MeasureTerminal() {
  struct winsize size {};
  if (ioctl(kStandardOutput, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    Look.Columns = size.ws_col;
    Look.Rows = size.ws_row;
  } else {
    Look.Columns = kScreenCols;
    Look.Rows = kScreenRows;
  }
}

bool TooSmall() {
  return Look.Columns < kScreenCols || Look.Rows < kScreenRows;
}

/* === Time === */

std::int64_t NowMs() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

/* === The display === */

// What the machine shows: page 0's cells and cursor, the cursor's shape, the border.
Frame CurrentFrame() {
  Frame frame;
  std::memcpy(frame.Cells.data(), Machine.Cells, kScreenBytes);
  frame.BlinkVisible = BlinkVisibleAt(NowMs());
  frame.CursorVisible = CursorShapeShown();
  frame.CursorColumn = Machine.CursorColumns[0];
  frame.CursorRow = Machine.CursorRows[0];
  frame.CursorBlock = CursorShapeTall();
  frame.Border = Machine.Border & 0x0F;
  return frame;
}

TerminalLook CurrentLook() {
  TerminalLook look = Look;
  if (Machine.VideoMode == kMonochromeMode) look.Tier = ColourTier::kMonochrome;
  return look;
}

// Brings the terminal up to date with the display memory: the changed cells in one write.
void Present() {
  if (RedrawPending) {
    RedrawPending = 0;
    MeasureTerminal();
    ShownValid = false;
    NoticeShown = false;
  }
  if (TooSmall()) {
    if (!NoticeShown) WriteAll(kStandardOutput, BuildSizeNotice(Look));
    NoticeShown = true;
    ShownValid = false;
    return;
  }
  // Another video mode may change every cell's colours: the whole screen is drawn again.
  if (Machine.VideoMode != ShownMode) ShownValid = false;
  Frame next = CurrentFrame();
  WriteAll(kStandardOutput, BuildUpdate(next, ShownValid ? &Shown : nullptr, CurrentLook()));
  Shown = next;
  ShownMode = Machine.VideoMode;
  ShownValid = true;
  NoticeShown = false;
}

/* === Keyboard input === */

void DrainWakePipe() {
  char buffer[64];
  while (read(WakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

// Waits up to timeoutMs (-1: no limit) for input or a signal; false when the time ran out.
// Input goes to InputBytes; the end of standard input ends the program.
bool AwaitInput(int timeoutMs) {
  struct pollfd fds[2] = {{kStandardInput, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
  int ready = poll(fds, 2, timeoutMs);
  if (ready <= 0) return ready < 0;  // a signal interrupted the wait
  if (fds[1].revents) DrainWakePipe();
  if (fds[0].revents) {
    char buffer[4096];
    ssize_t got = read(kStandardInput, buffer, sizeof buffer);
    if (got > 0) {
      InputBytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      EndProgram(kEndOfInputExit);
    }
  }
  return true;
}

// The terminal's suspend and quit keys (stty susp, quit) reach the program as keys, in raw mode
// and under the kitty protocol alike; they stop and end it as they would any other program.
// Returns the signal a key stands for, 0 for none.
int JobControlSignal(const Keystroke& key) {
  if (!(SavedModes.c_lflag & ISIG) || key.Character == 0) return 0;  // 0: the key is disabled
  if (key.Character == SavedModes.c_cc[VSUSP]) return SIGTSTP;
  if (key.Character == SavedModes.c_cc[VQUIT]) return SIGQUIT;
  return 0;
}

// The kitty protocol from now on, in place of modifyOtherKeys.
void TakeKittyKeyboard() {
  if (KittyKeys) return;
  KittyKeys = 1;
  WriteAll(kStandardOutput, std::string(kKeyModesOff) + kKittyKeyMode);
}

// An answer to the start-up queries, whenever it comes. The device attributes answer is the
// last: whatever answers come after it are no longer taken (and never keys).
void TakeAnswer(const KeyEvent& answer) {
  if (!AnswersPending) return;
  if (answer.Kind == KeyEvent::kKittyFlags) TakeKittyKeyboard();
  if (answer.Kind == KeyEvent::kDeviceAttributes) AnswersPending = false;
  if (answer.Kind != KeyEvent::kTerminalType) return;
  for (const MultiplexerRow& row : kMultiplexers) {
    if (row.TerminalType == answer.TerminalType) ClearsAtEnd = !row.AlternateScreen;
  }
}

// Decodes what input there is into Keys and takes the answers among it, waiting briefly for
// the rest of a cut-off sequence. A cut-off answer waits for its rest as long as answers are
// still to come: cut off, its tail would read as keys.
void DecodePending() {
  std::vector<KeyEvent> events;
  std::size_t used = DecodeInput(InputBytes, false, events);
  InputBytes.erase(0, used);
  std::int64_t deadline = NowMs() + kEscWaitMs;
  while (!InputBytes.empty() && !(AnswersPending && BeginsAnswer(InputBytes))) {
    std::int64_t left = deadline - NowMs();
    bool atEnd = left <= 0 || !AwaitInput(static_cast<int>(left));
    used = DecodeInput(InputBytes, atEnd, events);
    InputBytes.erase(0, used);
    if (atEnd) break;
  }
  for (const KeyEvent& event : events) {
    if (event.Kind != KeyEvent::kKey) {
      TakeAnswer(event);
    } else if (event.Key.Character == kCharCtrlC) {
      EndProgram(kInterruptExit);  // Ctrl-C
    } else if (int signal = JobControlSignal(event.Key)) {
      kill(0, signal);  // to the program's process group, as the terminal's driver sends it
    } else {
      Keys.push_back(event);
    }
  }
}

// One round of waiting: handles signals, reads and decodes input.
void WaitRound(int timeoutMs) {
  if (InterruptPending) {
    InterruptPending = 0;
    EndProgram(kInterruptExit);
  }
  AwaitInput(timeoutMs);
  DecodePending();
  if (InterruptPending) {
    InterruptPending = 0;
    EndProgram(kInterruptExit);
  }
}

// While the terminal is too small, shows the notice and waits; Esc there ends the program.
void WaitWhileTooSmall() {
  Present();
  while (TooSmall()) {
    std::size_t before = Keys.size();
    WaitRound(-1);
    while (Keys.size() > before) {
      KeyEvent key = Keys.back();
      Keys.pop_back();
      if (key.Key.Character == kCharEsc) EndProgram(0);
    }
    Present();
  }
}

// Keeps the display current until the deadline (or a key, when untilKey).
void WaitUntil(std::int64_t deadline, bool untilKey) {
  for (;;) {
    WaitWhileTooSmall();
    if (untilKey && !Keys.empty()) return;
    int timeout = -1;
    if (deadline >= 0) {
      std::int64_t left = deadline - NowMs();
      if (left <= 0) return;
      timeout = static_cast<int>(left);
    }
    if (AnyCellBlinks(Machine.Cells))
      timeout =
          timeout < 0 ? MsToBlinkChange(NowMs()) : std::min(timeout, MsToBlinkChange(NowMs()));
    WaitRound(timeout);
  }
}

/* === Live shift state on the Linux console === */

bool ConsoleShiftFlags(std::uint8_t& flags) {
  char leds = 0;
  char shift = 6;  // TIOCLINUX subcode 6: the shift state
  if (ioctl(kStandardInput, KDGKBLED, &leds) != 0 ||
      ioctl(kStandardInput, TIOCLINUX, &shift) != 0) {
    return false;
  }
  flags = 0;
  if (leds & LED_SCR) flags |= kShiftFlagScrollLock;
  if (leds & LED_NUM) flags |= kShiftFlagNumLock;
  if (leds & LED_CAP) flags |= kShiftFlagCapsLock;
  if (shift & (1 << KG_ALT)) flags |= kShiftFlagAlt;
  if (shift & (1 << KG_CTRL)) flags |= kShiftFlagCtrl;
  if (shift & (1 << KG_SHIFTL)) flags |= kShiftFlagLeftShift;
  if (shift & (1 << KG_SHIFTR)) flags |= kShiftFlagRightShift;
  const std::uint8_t eitherShift = kShiftFlagLeftShift | kShiftFlagRightShift;
  if ((shift & (1 << KG_SHIFT)) && !(flags & eitherShift)) flags |= kShiftFlagLeftShift;
  return true;
}

/* === Start-up === */

void CaptureStderr() {
  if (!isatty(kStandardError)) return;
  int copy = memfd_create("stderr", MFD_CLOEXEC);
  if (copy < 0) return;
  OriginalStderr = fcntl(kStandardError, F_DUPFD_CLOEXEC, 3);
  if (OriginalStderr < 0 || dup2(copy, kStandardError) < 0) {
    close(copy);
    return;
  }
  StderrCopy = copy;
}

void MakeRawModes() {
  RawModes = SavedModes;
  RawModes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IXON | IXOFF);
  RawModes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  RawModes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  RawModes.c_cflag |= CS8;
  RawModes.c_cc[VMIN] = 1;
  RawModes.c_cc[VTIME] = 0;
}

// The start-up queries go out once the screen is taken; nothing waits for their answers, which
// the key wait takes whenever they come (the keys meanwhile come in the legacy forms).
void AskTheTerminal() {
  WriteConstant(kStartQueries);
  AnswersPending = true;
  QueriesSentMs = NowMs();
}

// At the end: answers still on their way would reach the shell as typed text, so they are
// read and dropped, until the last or until kLastAnswerWaitMs after the queries.
void DropLastAnswers() {
  while (AnswersPending) {
    const std::int64_t left = QueriesSentMs + kLastAnswerWaitMs - NowMs();
    struct pollfd fd = {kStandardInput, POLLIN, 0};
    const int ready = left > 0 ? poll(&fd, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;  // a signal (a resize, say) came first
    if (ready <= 0) return;
    char buffer[4096];
    const ssize_t got = posix::Retried([&] { return read(kStandardInput, buffer, sizeof buffer); });
    if (got <= 0) return;  // the end of the input: nothing more comes
    InputBytes.append(buffer, static_cast<std::size_t>(got));
    std::vector<KeyEvent> events;
    InputBytes.erase(0, DecodeInput(InputBytes, false, events));
    for (const KeyEvent& event : events) TakeAnswer(event);
  }
}

}  // namespace

BackEndUsage UsageOfBackEnd() {
  return {terminal::kDeviceName,
          "  Ctrl-C            end the program at once\n"
          "  Ctrl-Z            suspend it, your screen back; fg goes on\n"
          "  Ctrl-\\            quit it, your screen back\n"};
}

void StartBackEnd(Showing showing) {
  if (showing == Showing::kText) {
    PlainText = true;  // standard input and output as they are, whatever they are
    ResetMachineState();
    return;
  }
  std::string term = GetEnvironment("TERM");
  if (!isatty(kStandardInput) || !isatty(kStandardOutput)) {
    RefuseTerminal("standard input and output must be a terminal");
  }
  if (term.empty() || term == "dumb") RefuseTerminal("TERM must name a terminal (not dumb)");
  if (tcgetattr(kStandardInput, &SavedModes) != 0)
    RefuseTerminal("cannot read the terminal's modes");
  LearnTerminal(term);
  if (pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0) RefuseTerminal("cannot make a pipe");

  ResetMachineState();
  if (MonochromeTerminal) Machine.VideoMode = kMonochromeMode;

  MakeRawModes();
  std::fflush(stdout);
  InstallSignalHandlers();
  // Code that calls exit() itself, bypassing FinishProgram, still leaves the terminal as it was.
  std::atexit([] {
    RestoreTerminal();
    ReplayStderr();
  });
  CaptureStderr();
  TakeTerminal();
  AskTheTerminal();
  MeasureTerminal();
  ShownValid = false;
  Started = true;
}

/* === Keyboard === */

KeyPress ReadKeyPress() {
  if (PlainText) return WaitForTextLine(Machine.Cells);
  WaitUntil(-1, true);
  KeyEvent event = Keys.front();
  Keys.pop_front();
  return {event.Key, event.ShiftFlags};
}

bool ReadHeldShiftFlags(std::uint8_t& flags) {
  return LinuxConsole && ConsoleShiftFlags(flags);
}

/* === The bell and delays === */

void SoundBell() {
  if (!PlainText) WriteAll(kStandardOutput, "\a", 1);  // plain text stays text
}

void Delay(unsigned milliseconds) {
  if (PlainText) return;  // an animation's frames pass unseen; the next key wait shows its last
  if (!Started) {
    struct timespec pause {
      static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000
    };
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
    return;
  }
  WaitUntil(NowMs() + milliseconds, false);
  Present();
}

/* === Environment and program path === */

std::string GetEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string ProgramPath() {
  std::string path(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return std::string();
  path.resize(static_cast<std::size_t>(length));
  return path;
}

/* === Program end === */

[[noreturn]] void FinishProgram(int exitCode) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (TerminalTaken) {
    MeasureTerminal();
    if (Started && !TooSmall()) Present();
    DropLastAnswers();
    RestoreTerminal();
  }
  ReplayStderr();
  EndProcess(exitCode);
}

}  // namespace platform
