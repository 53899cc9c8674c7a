// A status line on standard error: one line that a long run keeps current on the terminal, in
// place, and erases before it ends, whatever ends it, so that the terminal is left holding only
// what it held before (plus any message).
//
// Nothing here fails: a status line that cannot be written is simply not seen.
#pragma once

#include <string_view>

namespace platform {

// True when standard error is a terminal that can show a status line.
bool StatusLineAvailable();

// From now on every end erases a status line first: the program's end (an exit handler), the
// ending signals and a stop from the terminal (Ctrl-Z; the line is drawn again at the next
// ShowStatusLine once the program goes on).
void EraseStatusLineAtEveryEnd();

// Draws text as the status line in place of the one before: "\r", the text cut to one less than
// the terminal's width (so that it never wraps), erase to the end of the line, in one write.
// Draws nothing while the program is not in the terminal's foreground (a background job).
void ShowStatusLine(std::string_view text);
// Erases the status line if one is shown: "\r" and erase to the end of the line. Safe in a
// signal handler.
void EraseStatusLine();

// Puts the module back to its start (no line shown), for tests.
void ResetStatusLineState();

}  // namespace platform
