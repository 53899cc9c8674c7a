// The operating system's services: what the programs need of the system they run on, beside the
// emulated PC. Files and descriptors, writing behind on a thread of its own, the all-or-nothing
// output of a conversion, the ending signals (or console control events), the terminal that
// standard error may be, and the end of the process.
//
// Each system has a folder that defines exactly these functions (platform/posix, and for the web
// page's programs platform/browser; platform/windows), chosen by CMake when a program is linked.
// What two systems share is written once above them (platform/program).
//
// Every operation that can fail returns 0 or the system's error number (an errno value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

/* === Files and descriptors === */

// An open file descriptor; kNoStream is none.
using Stream = int;
constexpr Stream kNoStream = -1;
constexpr Stream kStandardInput = 0;
constexpr Stream kStandardOutput = 1;
constexpr Stream kStandardError = 2;

// What the system says about an open stream or a path.
struct StreamFacts {
  bool Regular = false;      // a regular file (not a pipe, a device, a directory)
  bool Directory = false;    // a directory
  std::uint64_t Size = 0;    // the length it reports; only a hint (/proc files report 0)
  std::uint64_t Device = 0;  // with Inode: the file's identity, the same for every path to it
  std::uint64_t Inode = 0;
};

// Opens a path for reading. A directory is refused (EISDIR). Descriptors 0-2 are never taken, so
// that a closed standard stream stays closed and its writes fail.
int OpenForReading(const std::string& path, Stream& stream);
// Facts of an open stream, and of a path with its links followed (ENOENT if missing).
int DescribeStream(Stream stream, StreamFacts& facts);
int DescribePath(const std::string& path, StreamFacts& facts);
// Reads up to capacity bytes; got is 0 only at the end of the input. An interrupted read is
// repeated.
int ReadStream(Stream stream, void* buffer, std::size_t capacity, std::size_t& got);
// Writes all the bytes, repeating short and interrupted writes.
int WriteStream(Stream stream, const void* data, std::size_t length);
int CloseStream(Stream stream);
// True when the stream is a terminal (a console).
bool StreamIsTerminal(Stream stream);
// True when a failed write's error says that the disk is full (or the user's share of it).
bool MeansDiskFull(int error);
// Full path of the current directory, without a trailing separator (except for the root).
std::string CurrentDirectory();

/* === Path rules === */

// True when a name says which folder it is in (it holds a folder separator, or a drive).
bool NameHasFolder(const std::string& name);
// Everything of a path up to and including its last folder separator (or drive); empty when it
// has none.
std::string DirectoryPart(const std::string& path);
// True when the system's file names ignore case, so that a program's rules on names should too.
bool NamesIgnoreCase();
// A folder's name made ready to have a file's name appended: as it is when it is empty or ends
// in a folder separator (or is a drive alone, "C:"), otherwise with the system's separator.
std::string AsFolderPrefix(const std::string& folder);

/* === Writing behind === */

// A program that converts block after block can have its last block written on a thread of its
// own while it works on the next one, so that its work and its writing overlap. Where the system
// has no threads (the web page) the bytes are written at once.

// Hands the bytes to be written (all of them, as WriteStream does) while the program goes on,
// once the write before has finished, and returns that write's result: a failed write is told
// by the call after it, or by FinishWritingBehind. The caller leaves the bytes alone until the
// next WriteStreamBehind or FinishWritingBehind returns.
int WriteStreamBehind(Stream stream, const void* data, std::size_t length);
// Waits until the last write handed over has finished; its result (0 when there was none).
int FinishWritingBehind();
// Starts a thread of the program's own, detached, that never takes an ending signal, so that
// holding them back on the program's thread holds them back for the whole process (the thread
// of the writes behind; every system with threads).
void StartQuietThread(std::function<void()> run);

/* === The output of a conversion (one at a time) === */

// The conversion is written to a temporary file, and the result takes the output's place only
// when it is complete (the commit); every failure before then leaves an existing file whole. How
// it takes its place is chosen when the output is created, as the system allows: a new name is
// linked or moved in; an existing file is replaced where that leaves it as an overwrite would
// have left it (owner, group, mode, ACL, attributes, links), and otherwise the result is copied
// into it; a name that stands for a descriptor or a device is written directly.

// Opens the output named path. Fails as creating the file itself would: an empty name or a
// missing folder gives ENOENT, a directory EISDIR, a file one may not write EACCES, a descriptor
// that is not open for writing EBADF. A temporary file that needs a name takes one that starts
// with temporaryPrefix (the program's own, such as ".name-") and ends in random characters.
int CreateOutputStream(const std::string& path, std::string_view temporaryPrefix, Stream& stream);
// The random characters that end a temporary file's name: a letter or digit for each byte of
// the noise that the system's source of entropy gave.
constexpr std::size_t kRandomNameLetters = 12;
constexpr int kNameAttempts = 100;  // random names tried before giving up (EEXIST)
inline std::string RandomNameLetters(const unsigned char (&noise)[kRandomNameLetters]) {
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string letters;
  for (const unsigned char byte : noise) letters += kLetters[byte % (sizeof kLetters - 1)];
  return letters;
}
// Finishes the output: the temporary file takes the output's place, or is copied into the
// existing file. Closes the stream either way. A write behind that failed fails the commit. A
// failure leaves the old file whole, unless damaged is set: the copy into the existing file
// failed part way.
int CommitOutputStream(bool& damaged);
// Gives the output up, after a write behind has finished: closes it and removes the temporary
// file, leaving an existing file as it was. Does nothing when no output is open.
void DiscardOutputStream();
// The folder of the open output's temporary file when it lies elsewhere than the output's own
// folder (that one may not be written), so that a full disk there is told as that folder's;
// empty otherwise.
std::string TemporaryFolderElsewhere();

// Each system's part of the output. CommitOutputStream and DiscardOutputStream are the same on
// every system (platform/program): they wait for the write behind, then call these.

// True while an output is open (created and neither committed nor given up).
bool OutputOpen();
// Puts the complete output in its place, the way chosen when it was created; the stream is closed
// or left to CloseOutputFiles. damaged as for CommitOutputStream.
int PutOutputInPlace(bool& damaged);
// Closes what the output has open and removes its temporary file if it still has a name.
void CloseOutputFiles();

/* === Ending signals === */

// A thing to do before the program is ended by a signal (or a console control event): safe in a
// signal handler (no allocation, no locks, only writes and unlinks).
using EndingCleanup = void (*)();
// Adds a cleanup to those that run, last added first, when an ending signal comes (at most 4).
void AddEndingCleanup(EndingCleanup cleanup);
// From now on the signals that end a program, as a user or a script sends them (on POSIX SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, and SIGPIPE from a reader that went away;
// on Windows Ctrl-C, Ctrl-Break and the console's window closed), run the cleanups and remove a
// named temporary output before the program ends: exit code 255 for an interrupt (Ctrl-C), the
// signal's own end for the others (the shell's 128 + its number). A signal ignored when the
// program started stays ignored. A write past the file size limit fails (EFBIG) instead of
// ending the program.
void CatchEndingSignals();
// From now on a stop from the terminal (Ctrl-Z) runs the cleanup before the program stops; a
// stop ignored at start stays ignored. Nothing where the system has no such stop.
void CatchStop(EndingCleanup cleanup);

/* === The terminal on standard error === */

// True when standard error is a terminal that can show a line kept in place: a terminal (not the
// web page's stream), with TERM set and not "dumb" where the system names its terminals so.
bool StandardErrorShowsStatus();
// The width of the terminal that a stream is, in columns; 0 when it does not tell.
std::size_t TerminalColumns(Stream stream);
// False only when the terminal says that another process group is in its foreground (the
// program runs as a background job).
bool InTerminalForeground(Stream stream);
// Milliseconds of a clock that only goes forward, from an arbitrary start.
std::int64_t MonotonicMilliseconds();

/* === The process === */

// Ends the process with the exit code, its buffered output written. The program's end
// (EndProgram, platform.h) calls it last, through the back end.
[[noreturn]] void EndProcess(int exitCode);

// Puts the system's modules back to their start (no output open, no temporary file, the stop
// signal to its default), for tests, once no write behind is under way (DiscardOutputStream).
void ResetSystemState();

}  // namespace platform
