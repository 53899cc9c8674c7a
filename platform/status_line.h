// A status line on standard error: one line that a long run keeps current on the terminal, in
// place, and erases before it ends, whatever ends it, so that the terminal is left holding only
// what it held before (plus any message).
//
// Nothing here fails: a status line that cannot be written is simply not seen.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/streams.h"

namespace platform {

// True when standard error is a terminal that can show a status line: a terminal (not the web
// page's stream), with TERM set and not "dumb" (a dumb terminal knows no erase to end of line).
bool StatusLineAvailable();
// True when the stream is a terminal.
bool StreamIsTerminal(Stream stream);

// Milliseconds of a clock that only goes forward, from an arbitrary start.
std::int64_t MonotonicMilliseconds();

// Draws text as the status line in place of the one before: "\r", the text cut to one less than
// the terminal's width (so that it never wraps), erase to the end of the line, in one write.
// Draws nothing while the program is not in the terminal's foreground (a background job).
void ShowStatusLine(std::string_view text);
// Erases the status line if one is shown: "\r" and erase to the end of the line. Safe in a
// signal handler (the streams' handler of the ending signals calls it).
void EraseStatusLine();
// From now on Ctrl-Z (SIGTSTP) erases a status line before the program stops; it is drawn again
// at the next ShowStatusLine once the program goes on. A SIGTSTP ignored at start stays ignored.
void EraseStatusLineOnStop();

// Puts the module back to its start (no line shown, SIGTSTP to its default), for tests.
void ResetStatusLineState();

}  // namespace platform
