// The terminfo look-up of the terminal back end, private to it. Kept apart from terminal.cpp
// because <term.h> defines macros (columns, lines, ...) that clash with ordinary names.
#pragma once

namespace platform::terminal {

// The colour count (0 when it has none), the 24-bit colour flags (RGB, Tc) and whether there is
// an alternate screen (smcup) of a terminal type; false (values untouched) when terminfo does
// not know it.
bool ReadTerminfo(const char* term, int& colours, bool& direct, bool& alternateScreen);

}  // namespace platform::terminal
