// The memory back end: the smallest back end there is. The machine's state is the shared one;
// this adds a keyboard fed by the test, a virtual clock that delays move on without sleeping,
// an environment of its own, and a program end that the test observes as an exception.
#include "platform/memory.h"

#include <algorithm>
#include <deque>

namespace platform {

namespace {

struct QueuedKey {
  Keystroke key;
  std::uint8_t shiftFlags;  // what ReadShiftFlags reports once this key has been taken
};

std::deque<QueuedKey> KeyQueue;                  // keystrokes not yet taken
std::uint8_t ShiftFlags = 0;                     // the shift-flags byte as it stands now
std::function<void()> KeyWaitHook;               // called at every key wait; empty for none
std::function<void()> DelayHook;                 // called at every delay; empty for none
int Bells = 0;                                   // bells sounded since the reset
std::uint64_t ClockMs = 0;                       // virtual clock, moved on by Delay
std::map<std::string, std::string> Environment;  // the program's environment variables
std::string OwnPath;                             // what ProgramPath reports

// Keys outside the rows of letters, digits and punctuation, by character.
struct SpecialKey {
  char character;
  std::uint8_t scanCode;
};
constexpr SpecialKey kSpecialKeys[] = {
    {'\r', kScanEnter},      // Enter
    {'\n', kScanEnter},      // Enter too, with character 13
    {'\x1b', kScanEsc},      // Esc
    {'\t', kScanTab},        // Tab
    {'\b', kScanBackspace},  // Backspace
};

// The keystroke a US keyboard gives for a character, with the shift flags held for it.
QueuedKey UsKey(char c) {
  auto character = static_cast<std::uint8_t>(c);
  for (const SpecialKey& special : kSpecialKeys) {
    if (special.character != c) continue;
    return {{special.scanCode, c == '\n' ? std::uint8_t{'\r'} : character}, 0};
  }
  std::uint8_t scanCode = 0;
  bool shifted = false;
  if (UsKeyOf(character, scanCode, shifted)) {
    return {{scanCode, character}, shifted ? kShiftFlagLeftShift : std::uint8_t{0}};
  }
  if (character >= 1 && character <= 26) {  // Ctrl and a letter
    UsKeyOf(U'a' + character - 1, scanCode, shifted);
    return {{scanCode, character}, kShiftFlagCtrl};
  }
  return {{0, character}, 0};  // as typed on the keypad with Alt held
}

}  // namespace

/* === Set-up and observations === */

void ResetMemoryPlatform(const MemoryPlatformSetup& setup) {
  ResetMachineState();
  Machine.VideoMode = setup.videoMode;
  Machine.CursorColumns[0] = setup.cursorColumn;
  Machine.CursorRows[0] = setup.cursorRow;
  Machine.CursorStartLine = setup.cursorStartLine;
  Machine.CursorEndLine = setup.cursorEndLine;
  Machine.FreeHeap = setup.freeMemory;
  KeyQueue.clear();
  ShiftFlags = 0;
  KeyWaitHook = nullptr;
  DelayHook = nullptr;
  Bells = 0;
  ClockMs = 0;
  Environment = setup.environment;
  OwnPath = setup.programPath;
  ResetExitChain();
}

void PushKey(std::uint8_t scanCode, std::uint8_t character, std::uint8_t shiftFlags) {
  KeyQueue.push_back({{scanCode, character}, shiftFlags});
}

void PushKeys(std::string_view text) {
  for (char c : text) KeyQueue.push_back(UsKey(c));
}

std::size_t QueuedKeys() {
  return KeyQueue.size();
}

void SetKeyWaitHook(std::function<void()> hook) {
  KeyWaitHook = std::move(hook);
}

void SetDelayHook(std::function<void()> hook) {
  DelayHook = std::move(hook);
}

std::array<std::uint8_t, kScreenBytes> SnapshotDisplay() {
  std::array<std::uint8_t, kScreenBytes> cells{};
  std::copy_n(Machine.Cells, kScreenBytes, cells.begin());
  return cells;
}

std::uint64_t VirtualClockMs() {
  return ClockMs;
}

int BellCount() {
  return Bells;
}

std::uint8_t ShownBorderColour() {
  return Machine.Border;
}

bool BiosOutputInUse() {
  return Machine.BiosOutput;
}

void SetFreeMemory(std::size_t bytes) {
  Machine.FreeHeap = bytes;
}

/* === The back-end contract === */

void StartBackEnd() {
  // The machine is as ResetMemoryPlatform made it; there is no device to take.
}

Keystroke ReadKeystroke() {
  if (KeyWaitHook) {
    std::function<void()> hook = KeyWaitHook;  // the hook may replace itself
    hook();
  }
  if (KeyQueue.empty()) throw KeysExhausted{};
  QueuedKey next = KeyQueue.front();
  KeyQueue.pop_front();
  ShiftFlags = next.shiftFlags;
  return next.key;
}

std::uint8_t ReadShiftFlags() {
  return ShiftFlags;
}

void Delay(unsigned milliseconds) {
  ClockMs += milliseconds;
  if (DelayHook) {
    std::function<void()> hook = DelayHook;  // the hook may replace itself
    hook();
  }
}

void SoundBell() {
  ++Bells;
}

std::string GetEnvironment(const char* name) {
  auto found = Environment.find(name);
  return found == Environment.end() ? std::string() : found->second;
}

std::string ProgramPath() {
  return OwnPath;
}

[[noreturn]] void FinishProgram(int exitCode) {
  throw ProgramEnded{exitCode};
}

}  // namespace platform
