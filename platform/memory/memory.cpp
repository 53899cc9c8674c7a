// The memory back end: the smallest back end there is. The machine's state is the shared one;
// this adds a keyboard fed by the test, a virtual clock that delays move on without sleeping,
// an environment of its own, and a program end that the test observes as an exception.
#include "platform/memory/memory.h"

#include <algorithm>
#include <deque>

namespace platform {

namespace {

std::deque<KeyPress> KeyQueue;                   // keystrokes not yet taken, with their flags
std::function<void()> KeyWaitHook;               // called at every key wait; empty for none
std::function<void()> DelayHook;                 // called at every delay; empty for none
int Bells = 0;                                   // bells sounded since the reset
std::uint64_t ClockMs = 0;                       // virtual clock, moved on by Delay
std::map<std::string, std::string> Environment;  // the program's environment variables
std::string OwnPath;                             // what ProgramPath reports

// Characters a text types as a key other than the one its byte stands for.
struct TextKeyRow {
  char Character;
  NamedKey Key;
};
constexpr TextKeyRow kTextKeys[] = {
    {'\n', NamedKey::kEnter},      // Enter as well as '\r', with character 13
    {'\b', NamedKey::kBackspace},  // not Ctrl-H
};

// The keystroke a US keyboard gives for a character of a text, with the shift flags held for
// it.
KeyPress UsKey(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  for (const TextKeyRow& row : kTextKeys) {
    if (row.Character == c) return NamedKeyPress(row.Key, 0);
  }
  if (byte < 0x7F) return AsciiKeyPress(byte, 0);
  return {{0, byte}, 0};  // as typed on the keypad with Alt held
}

}  // namespace

/* === Set-up and observations === */

void ResetMemoryPlatform(const MemoryPlatformSetup& setup) {
  ResetMachineState();
  Machine.VideoMode = setup.VideoMode;
  Machine.CursorColumns[0] = setup.CursorColumn;
  Machine.CursorRows[0] = setup.CursorRow;
  Machine.CursorStartLine = setup.CursorStartLine;
  Machine.CursorEndLine = setup.CursorEndLine;
  Machine.FreeHeap = setup.FreeMemory;
  KeyQueue.clear();
  KeyWaitHook = nullptr;
  DelayHook = nullptr;
  Bells = 0;
  ClockMs = 0;
  Environment = setup.Environment;
  OwnPath = setup.ProgramPath;
  NameProgram(setup.ProgramName);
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

void StartBackEnd(Showing) {
  // The machine is as ResetMemoryPlatform made it; there is no device to take, and nothing to
  // show either way.
}

KeyPress ReadKeyPress() {
  if (KeyWaitHook) {
    std::function<void()> hook = KeyWaitHook;  // the hook may replace itself
    hook();
  }
  if (KeyQueue.empty()) throw KeysExhausted{};
  KeyPress next = KeyQueue.front();
  KeyQueue.pop_front();
  return next;
}

bool ReadHeldShiftFlags(std::uint8_t&) {
  return false;  // the keys pushed carry their flags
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
