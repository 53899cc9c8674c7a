// Byte streams over the system's file descriptors, for programs that convert one file into
// another: reading to the end whatever length a file reports, writing whole blocks, and an output
// that takes the place of an existing file only once it is complete, leaving it as an overwrite
// would have left it; every failure before then leaves the old file whole.
//
// Every operation that can fail returns 0 or the system's error number (errno).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// An open file descriptor; kNoStream is none.
using Stream = int;
constexpr Stream kNoStream = -1;
constexpr Stream kStandardOutput = 1;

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
int OpenStreamForReading(const std::string& path, Stream& stream);
// Facts of an open stream (fstat), and of a path with its links followed (ENOENT if missing).
int DescribeStream(Stream stream, StreamFacts& facts);
int DescribePath(const std::string& path, StreamFacts& facts);
// Reads up to capacity bytes; got is 0 only at the end of the input. An interrupted read is
// repeated.
int ReadStream(Stream stream, void* buffer, std::size_t capacity, std::size_t& got);
// Writes all the bytes, repeating short and interrupted writes.
int WriteStream(Stream stream, const void* data, std::size_t length);
int CloseStream(Stream stream);

// === Writing behind ===
//
// A program that converts block after block can have its last block written on a thread of its
// own while it works on the next one, so that its work and its writing overlap. Where the build
// has no threads (the web page) the bytes are written at once.

// Hands the bytes to be written (all of them, as WriteStream does) while the program goes on,
// once the write before has finished, and returns that write's result: a failed write is told
// by the call after it, or by FinishWritingBehind. The caller leaves the bytes alone until the
// next WriteStreamBehind or FinishWritingBehind returns.
int WriteStreamBehind(Stream stream, const void* data, std::size_t length);
// Waits until the last write handed over has finished; its result (0 when there was none).
int FinishWritingBehind();

// === The output of a conversion (one at a time) ===
//
// The conversion is written to a temporary file, and the result takes the output's place only
// when it is complete (the commit). How it does so is decided before the conversion, when the
// output is created:
// - a new name: an unnamed file (O_TMPFILE) in the folder, made as open(name, O_CREAT, 0666)
//   makes a file (the umask, or the folder's default ACL), linked in under the name at the end;
//   where the file system has no unnamed files, a file of a random name, mode 0600, renamed;
// - an existing regular file with one link, whose owner and group the temporary file can be
//   given back, whose ACL and extended attributes it takes, in a folder that lets this user
//   rename over it (a sticky folder only the file's or the folder's owner): renamed over it;
// - any other existing regular file (more links, another owner, a folder one may not write or
//   rename in): the temporary file is made beside it, else in $TMPDIR, else in /var/tmp, and
//   copied into the file itself at the end (written from its start, then cut to the new length),
//   so that it keeps its inode, owner, group, mode, ACL, attributes and links;
// - a name that stands for a descriptor (/dev/stdout, /dev/stderr, /dev/stdin, /dev/fd/N,
//   /proc/self/fd/N): written through that descriptor as the caller opened it, at its offset
//   (appending where it appends), never replaced;
// - anything else (a device, a FIFO, a terminal): opened and written directly.

// Opens the output named path as above. Fails as creating the file itself would: an empty name
// or a missing folder gives ENOENT, a directory EISDIR, a file one may not write EACCES, a
// descriptor that is not open for writing EBADF.
int CreateOutputStream(const std::string& path, Stream& stream);
// Finishes the output: the temporary file, flushed to the disk (fsync), is renamed or linked in
// (a symbolic link stays a link to the new file), or copied into the existing file, which is
// then flushed. Closes the stream either way. A write behind that failed fails the commit. A
// failure leaves the old file whole, unless damaged is set: the copy into the existing file
// failed part way.
int CommitOutputStream(bool& damaged);
// Gives the output up, after a write behind has finished: closes it and removes the temporary
// file, leaving an existing file as it was. Does nothing when no output is open.
void DiscardOutputStream();
// True while the output goes to a temporary file.
bool OutputIsTemporary();

// From now on SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2 and SIGPIPE remove a
// named temporary output (and erase a status line, platform/status_line.h) before the program
// ends: exit code 255 for SIGINT, the signal's own end for the others (the shell's 128 + its
// number).
// A signal ignored when the program started stays ignored. SIGXFSZ is ignored, so that a write
// past the file size limit fails (EFBIG) and the program ends as after any failed write.
void RemoveOutputOnSignals();

// Ends a program that converts streams: a status line is erased and an output not yet committed
// is given up first (DiscardOutputStream), then the process ends with the exit code.
[[noreturn]] void ExitProgram(int exitCode);

// Puts the module back to its start (no output open, no temporary file), for tests.
void ResetStreamsState();

}  // namespace platform
