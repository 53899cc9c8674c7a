// The DUMPEX page: what the browser page asks of the converter besides running it. The page
// runs the DUMPEX program itself on the visitor's file; these calls tell it beforehand which
// way the program will convert and under which name the result is offered.
#pragma once

#include <string>
#include <string_view>

#include "dumpex/dumpex.h"

namespace dumpex::web {

// Returns the direction DUMPEX chooses for an input of this name that starts with these bytes
// (at most the first 256 are looked at), by the program's own first-line rules.
DumpDirection ChooseDirection(std::string_view inputName, const unsigned char* start,
                              std::size_t length);

// Why DUMPEX converts a file the way it does, as the page tells the visitor (the numbers are the
// page script's too).
enum class DirectionCause : int {
  kHexDump = 0,        // read back: its first line is a plain hex dump's
  kBinaryName = 1,     // dumped for its name, whatever it holds
  kBinaryStart = 2,    // dumped for its first line
  kOtherDumpForm = 3,  // dumped for its first line though named as the page names a dump: a dump
                       // written with /I or in the escaped form, which is never read back
};

// Returns why DUMPEX converts an input of this name that starts with these bytes its way.
DirectionCause CauseOfDirection(std::string_view inputName, const unsigned char* start,
                                std::size_t length);

// Returns the name under which the result of converting inputName in the given direction is
// offered. Handed to DUMPEX as the output name, it picks the form: the escaped form exactly when
// escaped is true (the name then holds ".HTM"). A dump's name never holds ".BIN" and a binary
// result's always does, so that DUMPEX, given the result back, converts it the other way.
std::string SuggestOutputName(std::string_view inputName, DumpDirection direction, bool escaped);

}  // namespace dumpex::web
