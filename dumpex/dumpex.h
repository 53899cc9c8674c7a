// DUMPEX, the program: converts a binary file into hex dump text and hex dump text back into a
// binary file. It reads its arguments into the settings below, chooses the direction from the
// input, and runs one conversion of the converter (convert.h) between the two files, through the
// platform's streams; its messages and exit codes are in RunDumpex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dumpex/convert.h"

namespace dumpex {

// === Settings, filled in at start-up and read by both conversions ===

enum class DumpDirection { kNone, kBinaryToHex, kHexToBinary };

extern std::string InputName;    // argument 1, as typed
extern std::string OutputName;   // argument 2, as typed
extern int BytesPerLine;         // n, 1..80, 16 unless an argument says otherwise
extern bool Rotation;            // "/R": rotate each byte by its position
extern bool DollarSeparators;    // "/I": "$" items and "/" between them
extern DumpDirection Direction;  // chosen from the input by DecideDirection
extern std::string FirstLine;    // the input's first text line (at most 255 characters)

// Puts every setting, the open files and the converter back to the start.
void ResetDumpexState();

// === Command line and start-up ===

// Runs the whole program on main's arguments: start-up, then one conversion, and ends it. Exit
// code 0 after a finished conversion or the usage text (fewer than two names); 1 after any
// failure, with one line on standard error saying what failed, on which file and why (the usage
// text first when the input cannot be opened, or a dump's output cannot be created), and the
// output given up. Never returns.
[[noreturn]] void RunDumpex(int count, char** arguments);

// Applies one argument from the third on: an option by its second character, or a value of n.
void ApplyArgument(std::string_view argument);

// Reads an integer: optional sign, then decimal digits or "$" and hex digits, all of the text.
// Returns true and sets value when the whole text forms a number (huge values saturate).
bool ReadInteger(std::string_view text, std::int64_t& value);

// Takes the first line of text from the start of a file under the text-line rules into
// FirstLine: up to CR or Ctrl-Z or the end of the data, at most 255 characters kept.
void TakeFirstLine(const unsigned char* data, std::size_t length);

// True when the first length bytes of a file hold its whole first line as TakeFirstLine takes
// it: a CR or a Ctrl-Z, or more than 255 characters.
bool FirstLineIsComplete(const unsigned char* data, std::size_t length);

// Sets Direction from InputName and FirstLine: binary-to-hex when the name holds ".BIN", the
// line is longer than 240 characters or holds anything but blanks and hex digits.
void DecideDirection();

// The form, n and rotation of a dump from the settings and the output name.
DumpLayout LayoutFromSettings();

// === Progress on a terminal ===
// A conversion that goes on for about a second or more keeps one status line on standard error,
// updated a few times a second and erased at every end, where standard error is a terminal that
// can show it and neither the input nor the output is a terminal (where the dump is shown or
// typed, the line would mix into it).

// Starts the progress of a conversion from the open input and output (platform streams); the
// input's size, when it is a regular file, is the whole to be read.
void StartProgress(int input, int output);
// Counts bytes just read for the conversion; draws the line when it is due (one clock read).
void NoteProgress(std::size_t bytes);
// Erases the line, if one is shown; called before any message (the program's end erases it too).
void EndProgress();
// Forgets the progress (no line kept, none shown), for tests; ResetDumpexState calls it.
void ResetProgressState();

// The status line's text: what has been read of the whole (total 0: unknown), the share done,
// the rate in bytes a second (0: not known yet) and the time left, e.g.
// "DUMPEX: 1.5 GiB of 4.0 GiB, 37%, 512.0 MiB/s, 0:05 left"; unknown total:
// "DUMPEX: 1.5 GiB read, 512.0 MiB/s". A total below read (a file that grew) counts as unknown.
std::string ProgressText(std::uint64_t read, std::uint64_t total, double rate);

}  // namespace dumpex
