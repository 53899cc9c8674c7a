// The terminal that standard error may be, for a status line: whether it can show one, its width,
// and whether the program is in its foreground.
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/system.h"

namespace platform {

bool StandardErrorShowsStatus() {
  // A dumb terminal knows no erase to the end of the line.
  const char* term = std::getenv("TERM");
  return StreamIsTerminal(kStandardError) && term != nullptr && term[0] != '\0' &&
         std::strcmp(term, "dumb") != 0;
}

std::size_t TerminalColumns(Stream stream) {
  struct winsize size {};
  if (ioctl(stream, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool InTerminalForeground(Stream stream) {
  // A terminal that is not the program's own (no job control there) counts as the foreground.
  const pid_t foreground = tcgetpgrp(stream);
  return foreground < 0 || foreground == getpgrp();
}

}  // namespace platform
