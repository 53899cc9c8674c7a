// Files over POSIX descriptors, for the back ends that run on Linux (the memory and terminal
// back ends); the web page's program has no file system of its own (platform/web/files.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/platform.h"

namespace platform {

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string CurrentDirectory() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  std::string path(buffer.data());
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

FileHandle OpenForReading(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // A directory opens for reading on Linux, but it is not a file of bytes.
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool GetFileSize(FileHandle file, std::uint64_t& size) {
  struct stat info {};
  if (file < 0 || fstat(file, &info) != 0) return false;
  size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool ReadBytes(FileHandle file, void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    ssize_t got = read(file, bytes, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the end of the file before count bytes
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

bool CloseFile(FileHandle file) {
  return file >= 0 && close(file) == 0;
}

}  // namespace platform
