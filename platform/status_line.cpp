// The status line on standard error: the terminal's facts (is it one, its width, the foreground),
// the clock, and the line drawn and erased in place.
#include "platform/status_line.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {
namespace {

constexpr Stream kStandardError = 2;
// To the start of the line, then erase to its end. A line is drawn between the two.
constexpr std::string_view kEraseLine = "\r\033[K";
constexpr std::size_t kColumnsUnknown = 80;  // the width when the terminal does not tell it
constexpr std::size_t kLineRoom = 512;       // characters of a drawn line, its codes included

volatile std::sig_atomic_t LineShown = 0;  // a status line may be on the terminal; read by the
                                           // signal handlers
char DrawnLine[kLineRoom];                 // the bytes of the last line drawn

std::size_t TerminalColumns() {
  struct winsize size {};
  if (ioctl(kStandardError, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kColumnsUnknown;
  return size.ws_col;
}

// False only when the terminal says that another process group is in its foreground: then the
// program runs as a background job and keeps off the terminal. A terminal that is not the
// program's own (no job control there) counts as the foreground.
bool InForeground() {
  const pid_t foreground = tcgetpgrp(kStandardError);
  return foreground < 0 || foreground == getpgrp();
}

void CatchStop();

// SIGTSTP: the line is erased, the program stops (the handler is reset to the default action
// as it is entered, and SIGTSTP is not held back within it), and once it goes on the handler is
// put back. Drawing resumes at the next update.
extern "C" void EraseAndStop(int) {
  const int saved = errno;
  EraseStatusLine();
  raise(SIGTSTP);
  CatchStop();
  errno = saved;
}

void CatchStop() {
  struct sigaction action {};
  action.sa_handler = EraseAndStop;
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}

}  // namespace

bool StatusLineAvailable() {
#ifdef __EMSCRIPTEN__
  return false;  // the web page shows a progress bar of its own
#else
  const char* term = std::getenv("TERM");
  return isatty(kStandardError) == 1 && term != nullptr && term[0] != '\0' &&
         std::strcmp(term, "dumb") != 0;
#endif
}

bool StreamIsTerminal(Stream stream) {
  return isatty(stream) == 1;
}

std::int64_t MonotonicMilliseconds() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void ShowStatusLine(std::string_view text) {
  if (!InForeground()) return;
  const std::size_t room = kLineRoom - kEraseLine.size();
  const std::size_t length = std::min({text.size(), TerminalColumns() - 1, room});
  char* at = DrawnLine;
  *at++ = kEraseLine[0];
  at = std::copy_n(text.data(), length, at);
  at = std::copy(kEraseLine.begin() + 1, kEraseLine.end(), at);
  // Marked first, so that a signal in the middle of the write still erases it.
  LineShown = 1;
  WriteStream(kStandardError, DrawnLine, static_cast<std::size_t>(at - DrawnLine));
}

void EraseStatusLine() {
  if (LineShown == 0) return;
  LineShown = 0;
  WriteStream(kStandardError, kEraseLine.data(), kEraseLine.size());
}

void EraseStatusLineOnStop() {
  struct sigaction before {};
  if (sigaction(SIGTSTP, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) return;
  CatchStop();
}

void ResetStatusLineState() {
  LineShown = 0;
  struct sigaction before {};
  sigaction(SIGTSTP, nullptr, &before);
  if (before.sa_handler == EraseAndStop) std::signal(SIGTSTP, SIG_DFL);
}

}  // namespace platform
