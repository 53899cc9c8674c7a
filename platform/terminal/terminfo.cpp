// The terminfo look-up of the terminal back end: colour count, 24-bit colour flags and the
// alternate screen, from libtinfo when the build has it, otherwise from what the terminal's
// name says.
// <term.h> comes last: it defines macros (columns, lines, ...) that clash with ordinary names.
// clang-format off
#include "platform/terminal/terminfo.h"

#include <string_view>

#include "platform/system.h"

#if ORDTOUR_HAVE_TINFO
#include <curses.h>
#include <term.h>
#include <unistd.h>
#endif
// clang-format on

namespace platform::terminal {

#if ORDTOUR_HAVE_TINFO

bool ReadTerminfo(const char* term, int& colours, bool& direct, bool& alternateScreen) {
  int error = 0;
  if (setupterm(term, platform::kStandardOutput, &error) != OK) return false;
  char colorsName[] = "colors", rgbName[] = "RGB", tcName[] = "Tc", smcupName[] = "smcup";
  int count = tigetnum(colorsName);
  colours = count > 0 ? count : 0;  // absent: no colours at all
  direct = tigetflag(rgbName) > 0 || tigetflag(tcName) > 0;
  const char* smcup = tigetstr(smcupName);
  alternateScreen = smcup != nullptr && smcup != reinterpret_cast<const char*>(-1) && *smcup != 0;
  return true;
}

#else

namespace {

// Terminal names and what they tell without a terminfo library.
struct NameRow {
  std::string_view Ending;  // the end of the name
  int Colours;
  bool AlternateScreen;
};

constexpr NameRow kNames[] = {
    {"-256color", 256, true}, {"-direct", 256, true}, {"-16color", 16, true},
    {"-mono", 0, true},       {"vt100", 0, false},    {"vt102", 0, false},
    {"vt220", 0, false},      {"vt52", 0, false},     {"linux", 8, false},
};

}  // namespace

bool ReadTerminfo(const char* term, int& colours, bool& direct, bool& alternateScreen) {
  std::string_view name(term);
  for (const NameRow& row : kNames) {
    if (name.size() >= row.Ending.size() &&
        name.substr(name.size() - row.Ending.size()) == row.Ending) {
      colours = row.Colours;
      direct = row.Ending == "-direct";
      alternateScreen = row.AlternateScreen;
      return true;
    }
  }
  return false;
}

#endif

}  // namespace platform::terminal
