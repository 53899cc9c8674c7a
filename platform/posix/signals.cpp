// The ending signals and the stop from the terminal: what runs before the program is ended by a
// signal (the cleanups, and the removal of a named temporary output), and before it is stopped.
#include <unistd.h>

#include <cstring>

#include "platform/posix/posix.h"
#include "platform/system.h"

namespace platform {

namespace {

// The signals that end a program by default and that a user or a script sends, and SIGPIPE,
// which a reader of the output that goes away sends (SIGKILL cannot be caught, which is why a
// temporary file has no name wherever the file system allows).
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                  SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE};
constexpr int kInterruptExit = 255;  // the exit code of an interrupt (Ctrl-C)
constexpr int kCleanupRoom = 4;      // cleanups that can be added

EndingCleanup Cleanups[kCleanupRoom];  // the cleanups added, in the order they were
volatile std::sig_atomic_t CleanupCount = 0;
char PathToRemove[posix::kPathRoom];  // a named temporary file's path, empty for none
EndingCleanup StopCleanup = nullptr;  // what runs before a stop from the terminal

extern "C" void CleanUpAndEnd(int signal) {
  for (int i = CleanupCount - 1; i >= 0; --i) Cleanups[i]();
  if (PathToRemove[0] != '\0') unlink(PathToRemove);
  if (signal == SIGINT) _exit(kInterruptExit);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void CatchTheStop();

// SIGTSTP: the cleanup, then the stop (the handler is reset to the default action as it is
// entered, and SIGTSTP is not held back within it); once the program goes on, the handler is put
// back.
extern "C" void CleanUpAndStop(int) {
  const int saved = errno;
  if (StopCleanup != nullptr) StopCleanup();
  raise(SIGTSTP);
  CatchTheStop();
  errno = saved;
}

void CatchTheStop() {
  struct sigaction action {};
  action.sa_handler = CleanUpAndStop;
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}

bool IgnoredAtStart(int signal) {
  struct sigaction before {};
  return sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN;
}

}  // namespace

namespace posix {

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

void HoldEndingSignals(bool hold) {
  const sigset_t set = EndingSignals();
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void SetPathToRemove(const char* path) {
  const std::size_t length = std::strlen(path);
  if (length >= posix::kPathRoom) return;
  std::memcpy(PathToRemove, path, length + 1);
}

}  // namespace posix

void AddEndingCleanup(EndingCleanup cleanup) {
  for (int i = 0; i < CleanupCount; ++i) {
    if (Cleanups[i] == cleanup) return;
  }
  if (CleanupCount == kCleanupRoom) return;
  Cleanups[CleanupCount] = cleanup;
  CleanupCount = CleanupCount + 1;
}

void CatchEndingSignals() {
  struct sigaction action {};
  action.sa_handler = CleanUpAndEnd;
  action.sa_mask = posix::EndingSignals();
  for (const int signal : kEndingSignals) {
    if (!IgnoredAtStart(signal)) sigaction(signal, &action, nullptr);
  }
  // A write past the file size limit fails (EFBIG), and the program ends as after any failed
  // write.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void CatchStop(EndingCleanup cleanup) {
  if (IgnoredAtStart(SIGTSTP)) return;
  StopCleanup = cleanup;
  CatchTheStop();
}

void posix::ResetSignalsState() {
  CleanupCount = 0;
  PathToRemove[0] = '\0';
  StopCleanup = nullptr;
  struct sigaction before {};
  sigaction(SIGTSTP, nullptr, &before);
  if (before.sa_handler == CleanUpAndStop) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &fallback, nullptr);
  }
}

}  // namespace platform
