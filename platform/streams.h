// Byte streams over the system's file descriptors, for programs that convert one file into
// another: reading to the end whatever length a file reports, writing whole blocks, and an output
// that replaces an existing file only once it is complete (a temporary file in the same folder,
// flushed to the disk and renamed over the name), removed again on a failure or a signal.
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

// Opens the output named path. A regular file, a name that does not exist yet, or a symbolic
// link to either is written as a new temporary file in the folder of the file the name leads to;
// anything else (a device, a FIFO, a terminal, the pipe /dev/stdout may lead to, a file that no
// folder holds any more) is opened and written directly. Fails as creating the file itself
// would: a directory gives EISDIR, a file one may not write EACCES.
int CreateOutputStream(const std::string& path, Stream& stream);
// Finishes the output: a temporary file gets the mode the replaced file had (or the one the
// umask gives a new file), is flushed to the disk (fsync) and renamed over the file the name
// leads to, so that a symbolic link stays a link. Closes the stream either way. A write behind
// that failed fails the commit.
int CommitOutputStream();
// Gives the output up, after a write behind has finished: closes it and removes the temporary
// file, leaving an existing file as it was. Does nothing when no output is open.
void DiscardOutputStream();
// True while the output goes to a temporary file.
bool OutputIsTemporary();

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary output before the program ends:
// exit code 255 for SIGINT, the signal's own end (128 + its number) for the others.
void RemoveOutputOnSignals();

// Puts the module back to its start (no output open, no temporary file), for tests.
void ResetStreamsState();

}  // namespace platform
