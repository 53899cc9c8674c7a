// The terminfo look-up of the terminal back end: colour count and 24-bit colour flags.
// <term.h> comes last: it defines macros (columns, lines, ...) that clash with ordinary names.
// clang-format off
#include "platform/terminal/terminal.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>
// clang-format on

bool ReadTerminfo(const char* term, int& colours, bool& direct) {
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK) return false;
  char colorsName[] = "colors", rgbName[] = "RGB", tcName[] = "Tc";
  int count = tigetnum(colorsName);
  colours = count > 0 ? count : 0;  // absent: no colours at all
  direct = tigetflag(rgbName) > 0 || tigetflag(tcName) > 0;
  return true;
}
