// The memory back end of the platform layer, for tests: the shared machine with a keyboard fed
// by the test, a virtual clock that delays move on without sleeping, an environment of its
// own, a heap whose free space the test sets, and a program end that the test observes as an
// exception. What the test sets and observes is declared here; the back end itself is the
// contract of pc.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// Thrown by FinishProgram: the program has ended (after its exit chain ran).
struct ProgramEnded {
  int ExitCode;
};

// Thrown by a key wait when no key is queued and the key-wait hook queued none.
struct KeysExhausted {};

struct MemoryPlatformSetup {
  std::uint8_t VideoMode = 3;     // 7 for a monochrome display
  std::uint8_t CursorColumn = 0;  // 0-based, as the BIOS counts
  std::uint8_t CursorRow = 0;
  std::uint8_t CursorStartLine = 6;
  std::uint8_t CursorEndLine = 7;
  std::size_t FreeMemory = std::size_t{1} << 30;  // the heap's largest free block at start
  std::string ProgramPath = "/opt/ordtour/bin/ordtour";
  std::string ProgramName = "ordtour";               // what its failure messages start with
  std::map<std::string, std::string> Environment{};  // variables the program sees
};

// Puts the whole platform back to a fresh machine as described: ResetMachineState, then the
// setup's video mode, page 0's cursor (the other pages' at 0,0), cursor shape and free heap;
// no keys queued, no hooks, the clock at 0, no bells, and an empty exit chain.
void ResetMemoryPlatform(const MemoryPlatformSetup& setup = {});

/* === Keyboard === */

// Queues one keystroke with the shift-flags byte it comes with, which ReadShiftFlags reports
// once the keystroke has been taken (flags before the first key: 0). The Insert bit is the
// machine's: it is toggled by Ins presses, whatever the pushed flags say.
void PushKey(std::uint8_t scanCode, std::uint8_t character, std::uint8_t shiftFlags = 0);
// Queues the characters of a text as the keys of a US keyboard, as AsciiKeyPress reads each
// byte: letters, digits, punctuation (the shifted ones with left Shift held), blank, Enter for
// '\r', Esc for '\x1b', Tab for '\t', Ctrl with its key (Ctrl held) for the other control
// characters; besides, '\n' is Enter too (character 13) and '\b' Backspace. A character 7Fh and
// up comes with scan code 0.
void PushKeys(std::string_view text);
// Number of keystrokes still queued.
std::size_t QueuedKeys();
// Called at every key wait before a key is taken (the display then shows what the user sees);
// the hook may queue keys. An empty function removes the hook.
void SetKeyWaitHook(std::function<void()> hook);
// Called at every delay once the virtual clock has moved on (the display then shows the frame
// the delay lets the user see). An empty function removes the hook.
void SetDelayHook(std::function<void()> hook);

/* === Observations === */

// The 4000 bytes of the display's cells as they are now.
std::array<std::uint8_t, kScreenBytes> SnapshotDisplay();
// Milliseconds that delays have moved the virtual clock since the reset.
std::uint64_t VirtualClockMs();
// How many bells have sounded since the reset.
int BellCount();
// The border colour last set.
std::uint8_t ShownBorderColour();
// True once UseBiosOutput has been called since the reset.
bool BiosOutputInUse();
// Sets the heap's largest free block from now on (AllocateBlock takes from it).
void SetFreeMemory(std::size_t bytes);

}  // namespace platform
