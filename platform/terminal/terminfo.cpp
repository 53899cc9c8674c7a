// The terminfo look-up of the terminal back end: colour count and 24-bit colour flags, from
// libtinfo when the build has it, otherwise from what the terminal's name says.
// <term.h> comes last: it defines macros (columns, lines, ...) that clash with ordinary names.
// clang-format off
#include "platform/terminal/terminfo.h"

#include <string_view>

#if ORDTOUR_HAVE_TINFO
#include <curses.h>
#include <term.h>
#include <unistd.h>
#endif
// clang-format on

namespace platform::terminal {

#if ORDTOUR_HAVE_TINFO

bool ReadTerminfo(const char* term, int& colours, bool& direct) {
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK) return false;
  char colorsName[] = "colors", rgbName[] = "RGB", tcName[] = "Tc";
  int count = tigetnum(colorsName);
  colours = count > 0 ? count : 0;  // absent: no colours at all
  direct = tigetflag(rgbName) > 0 || tigetflag(tcName) > 0;
  return true;
}

#else

namespace {

// Terminal names and what they tell without a terminfo library.
struct NameRow {
  std::string_view ending;  // the end of the name
  int colours;
};

constexpr NameRow kNames[] = {
    {"-256color", 256}, {"-direct", 256}, {"-16color", 16}, {"-mono", 0},
    {"vt100", 0},       {"vt102", 0},     {"vt220", 0},     {"vt52", 0},
};

}  // namespace

bool ReadTerminfo(const char* term, int& colours, bool& direct) {
  std::string_view name(term);
  for (const NameRow& row : kNames) {
    if (name.size() >= row.ending.size() &&
        name.substr(name.size() - row.ending.size()) == row.ending) {
      colours = row.colours;
      direct = row.ending == "-direct";
      return true;
    }
  }
  return false;
}

#endif

}  // namespace platform::terminal
