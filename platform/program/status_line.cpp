// The status line on standard error, drawn and erased in place through the system's facts about
// the terminal.
#include "platform/program/status_line.h"

#include <algorithm>
#include <csignal>

#include "platform/platform.h"

namespace platform {
namespace {

// To the start of the line, then erase to its end. A line is drawn between the two.
constexpr std::string_view kEraseLine = "\r\033[K";
constexpr std::size_t kColumnsUnknown = 80;  // the width when the terminal does not tell it
constexpr std::size_t kLineRoom = 512;       // characters of a drawn line, its codes included

volatile std::sig_atomic_t LineShown = 0;  // a status line may be on the terminal; read by the
                                           // signal handlers
char DrawnLine[kLineRoom];                 // the bytes of the last line drawn
ExitHandler NextExitHandler = nullptr;     // the exit chain's head before this module's

void EraseAtExit() {
  SetExitHandler(NextExitHandler);
  EraseStatusLine();
}

}  // namespace

bool StatusLineAvailable() {
  return StandardErrorShowsStatus();
}

void EraseStatusLineAtEveryEnd() {
  if (GetExitHandler() != EraseAtExit) {
    NextExitHandler = GetExitHandler();
    SetExitHandler(EraseAtExit);
  }
  AddEndingCleanup(EraseStatusLine);
  CatchStop(EraseStatusLine);
}

void ShowStatusLine(std::string_view text) {
  if (!InTerminalForeground(kStandardError)) return;
  std::size_t columns = TerminalColumns(kStandardError);
  if (columns == 0) columns = kColumnsUnknown;
  const std::size_t room = kLineRoom - kEraseLine.size();
  const std::size_t length = std::min({text.size(), columns - 1, room});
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

void ResetStatusLineState() {
  LineShown = 0;
  NextExitHandler = nullptr;
}

}  // namespace platform
