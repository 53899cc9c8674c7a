// Files and descriptors over POSIX calls: the one file layer of the
// programs that run on Linux (and of the DUMPEX page, whose emscripten library is POSIX too).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/posix/posix.h"
#include "platform/system.h"

namespace platform {

namespace posix {

// open gives the lowest free number, so a program started with standard error closed could get 2
// for a data file, and its messages would land in that file. Such a descriptor is duplicated to 3
// or above and the low one closed, even when the duplication fails. A negative fd passes through
// with errno untouched for the caller to read.
int KeepAboveStandardStreams(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  // close may change errno, and callers read the duplication's error from it.
  const int error = errno;
  close(fd);
  errno = error;
  return moved;
}

}  // namespace posix

namespace {

void Describe(const struct stat& info, StreamFacts& facts) {
  facts.Regular = S_ISREG(info.st_mode);
  facts.Directory = S_ISDIR(info.st_mode);
  facts.Size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  facts.Device = info.st_dev;
  facts.Inode = info.st_ino;
}

}  // namespace

int OpenForReading(const std::string& path, Stream& stream) {
  stream = kNoStream;
  const int fd = posix::KeepAboveStandardStreams(
      posix::Retried([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (fd < 0) return posix::LastError();
  // A directory opens for reading, but it is not a file of bytes.
  struct stat info {};
  // If fstat fails, info is still all zero and S_ISDIR is false, so errno is what gets reported.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : posix::LastError();
    close(fd);
    return error;
  }
  stream = fd;
  return 0;
}

int DescribeStream(Stream stream, StreamFacts& facts) {
  struct stat info {};
  if (fstat(stream, &info) != 0) return posix::LastError();
  Describe(info, facts);
  return 0;
}

int DescribePath(const std::string& path, StreamFacts& facts) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return posix::LastError();
  Describe(info, facts);
  return 0;
}

int ReadStream(Stream stream, void* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  const ssize_t n = posix::Retried([&] { return read(stream, buffer, capacity); });
  if (n < 0) return posix::LastError();
  got = static_cast<std::size_t>(n);
  return 0;
}

// write may take only part: of 10 bytes it takes 4, then the loop offers the other 6. After an
// error the parts already written stay in the file.
int WriteStream(Stream stream, const void* data, std::size_t length) {
  const auto* at = static_cast<const unsigned char*>(data);
  while (length > 0) {
    const ssize_t n = posix::Retried([&] { return write(stream, at, length); });
    // A result of 0 sets no errno and would loop forever, so it counts as EIO.
    if (n <= 0) return n < 0 ? posix::LastError() : EIO;
    at += n;
    length -= static_cast<std::size_t>(n);
    posix::NoteWritten(stream, static_cast<std::size_t>(n));
  }
  return 0;
}

int CloseStream(Stream stream) {
  // Not retried on EINTR: Linux has already freed the number by then.
  return close(stream) == 0 ? 0 : posix::LastError();
}

bool StreamIsTerminal(Stream stream) {
  return isatty(stream) == 1;
}

bool MeansDiskFull(int error) {
  return error == ENOSPC || error == EDQUOT;
}

std::string CurrentDirectory() {
  std::vector<char> buffer(256);
  // ERANGE means the path did not fit: 256 bytes, then 512, and so on.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  std::string path(buffer.data());
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace platform
