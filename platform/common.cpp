// The platform code both back ends share: files over POSIX descriptors, the exit chain and the
// program's end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace platform {

#ifndef ORDTOUR_DATA_DIR
#define ORDTOUR_DATA_DIR "/usr/local/share/ordtour/"
#endif

namespace {

ExitHandler ExitHead = nullptr;        // head of the exit chain; nullptr when it is empty
std::vector<ExitHandler> HandlersRun;  // handlers already called by the end in progress

}  // namespace

/* === Files === */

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

std::string DirectoryPart(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string InstalledDataDirectory() {
  std::string dir = ORDTOUR_DATA_DIR;
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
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

/* === Program end === */

ExitHandler GetExitHandler() {
  return ExitHead;
}

void SetExitHandler(ExitHandler handler) {
  ExitHead = handler;
}

void ResetExitChain() {
  ExitHead = nullptr;
  HandlersRun.clear();
}

[[noreturn]] void EndProgram(int exitCode) {
  // A handler may itself end the program (a run-time error while restoring the display): the
  // nested call carries on with the rest of the chain, and no handler is called twice.
  while (ExitHead != nullptr) {
    ExitHandler handler = ExitHead;
    ExitHead = nullptr;
    bool ranBefore = false;
    for (ExitHandler done : HandlersRun) ranBefore = ranBefore || done == handler;
    if (ranBefore) continue;
    HandlersRun.push_back(handler);
    handler();
  }
  HandlersRun.clear();
  FinishProgram(exitCode);
}

[[noreturn]] void RunTimeError(int errorCode, const std::string& what) {
  std::fprintf(stderr, "ordtour: run-time error %d: %s\n", errorCode, what.c_str());
  std::fflush(stderr);
  EndProgram(errorCode);
}

}  // namespace platform
