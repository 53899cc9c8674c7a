// What the POSIX system's files share among themselves and with the back ends that run on it
// (the terminal): the one retry of an interrupted call, the error of a failed one, descriptors
// kept above the standard streams, and the ending signals held back while a file is renamed.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstddef>

namespace platform::posix {

constexpr std::size_t kPathRoom = 4096;  // bytes of a path, its end included (PATH_MAX)

// Calls a system call again for as long as a signal interrupts it (-1 with EINTR); its result.
template <typename Call>
auto Retried(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

// The errno value of the call that just failed (EIO where it set none).
inline int LastError() {
  return errno != 0 ? errno : EIO;
}

// Moves a descriptor to 3 or above, so that it never stands in for a closed standard stream;
// -1 (errno set) stays -1.
int KeepAboveStandardStreams(int fd);

// The ending signals (CatchEndingSignals), as a set.
sigset_t EndingSignals();
// Holds back the ending signals, or lets them through again, on the calling thread.
void HoldEndingSignals(bool hold);
// The path of a named temporary file that an ending signal removes; empty for none. The output
// sets it while the signals are held back.
void SetPathToRemove(const char* path);

// What a replaced file has besides its data, given to its successor: its ACL (or mode bits) and
// extended attributes, where the system has them. 0 or an errno value.
int CopyPermissionsAndAttributes(const char* name, int from, int to);
// Claims the disk room for length bytes of a file without changing its length or data, where the
// file system can; 0 or an errno value.
int ClaimRoom(int fd, long long length);

// Begins writing a range of a file's data to the disk without waiting for it, where the system
// can (the flush at the end then finds it done or under way).
void StartWriteBack(int fd, long long offset, long long length);
// Tells the output that length bytes were written to fd (by WriteStream), so that a file that
// must be durable starts its write-back early.
void NoteWritten(int fd, std::size_t length);

// Put the output's and the signals' modules back to their start, for tests.
void ResetOutputState();
void ResetSignalsState();

}  // namespace platform::posix
