// The key wait of a back end that shows the display as plain text (a terminal's or a console's
// back end run with --text, or with no terminal to draw on).
#pragma once

#include "platform/platform.h"

namespace platform {

// Writes the display's text and the prompt to standard output, then reads one line of standard
// input (no further than its newline: the rest is the next key's) and returns the key press it
// stands for. The end of the input ends the program with exit code 0, a way out as Esc is.
KeyPress WaitForTextLine(const unsigned char* cells);

}  // namespace platform
