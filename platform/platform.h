// The platform layer: the PC services the tour stands on (display, keyboard, console,
// environment, files, heap, program end). Nothing outside platform/ includes a system header;
// everything the other modules need from the machine is declared here or in the two headers it
// includes.
//
// The layer has three floors. On the ground the emulated PC (platform/pc, its header pc/pc.h):
// the PC's state, held once for every back end in the block MachineState, and the operations on
// it (display memory, video mode, display pages and cursors, cursor shape, border, the
// keyboard's shift flags and Insert toggle, console attribute, heap), its code page, palette and
// key tables; it names no operating system. Above it the operating system's services
// (system.h), one folder per system, and what every system shares (platform/program: the exit
// chain, messages, files built on the system's, declared below). On top the back ends, each of
// which supplies only what differs from one place of running to another: the functions of "The
// back-end contract" at the end of pc/pc.h. A program links one back end: platform_terminal (a
// real terminal), platform_console (the Windows console), platform_web (the web page),
// platform_memory (tests; memory/memory.h, also the smallest example of a back end) or
// platform_command (a program without a display).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/pc/pc.h"
#include "platform/system.h"

namespace platform {

/* === Files === */

// The files themselves are the system's (system.h: OpenForReading, ReadStream, CloseStream, the
// path rules); these are built on them, the same for every system.

// True when a file of that name exists and is not a directory.
bool FileExists(const std::string& path);
// Reads exactly count bytes from the current position; 0, EIO at the end of the file before
// them, or the read's errno value.
int ReadExactly(Stream stream, void* buffer, std::size_t count);
// The folder the installed programs keep their data files in, ending in '/'.
std::string InstalledDataDirectory();

/* === Messages === */

// The name a failure message starts with; each program gives its own at its start.
void NameProgram(std::string_view name);
std::string_view NameOfProgram();
// Writes a failure as one line on standard error, in one write: the program's name, ": ", text.
void WriteFailure(std::string_view text);
// A name as a message shows it: in double quotes, every byte that a terminal would obey (the C0
// and C1 controls, DEL) and every byte that is not UTF-8 as \xHH, '"' and '\' after a '\'.
std::string QuotedName(std::string_view name);

/* === Program end === */

// The exit chain: a single head that each handler may replace, keeping the old head to put
// back when it runs (the handler a program installs last runs first).
using ExitHandler = void (*)();
ExitHandler GetExitHandler();
void SetExitHandler(ExitHandler handler);
// Empties the exit chain and forgets an end in progress (the memory back end's reset calls it).
void ResetExitChain();

// Ends the program with the exit code: runs the exit chain (each handler is taken off the head
// before it is called, until the head is empty), then the back end's own end (FinishProgram).
// Called again from a handler, it carries on with the rest of the chain; no handler runs twice
// in one end.
[[noreturn]] void EndProgram(int exitCode);
// A run-time error stop: one failure line ("run-time error N: what"), then EndProgram with exit
// code N.
[[noreturn]] void RunTimeError(int errorCode, const std::string& what);

}  // namespace platform
