// Byte streams over POSIX descriptors and the all-or-nothing output of a conversion.
#include "platform/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

// The web page's program runs without threads: its writes behind are done at once.
#ifndef __EMSCRIPTEN__
#define STREAMS_HAVE_THREADS 1
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace platform {
namespace {

constexpr int kMaxLinks = 40;  // links followed before giving up (ELOOP), as the kernel does
constexpr std::size_t kPathRoom = 4096;  // characters of a temporary file's path, its end included

Stream Output = kNoStream;  // the open output, or kNoStream
std::string OutputTarget;   // the file a temporary output is renamed to; empty: written directly
char TemporaryPath[kPathRoom];  // the temporary file's path, empty when there is none; read by the
                                // signal handler
bool TargetExisted = false;     // the target existed when the output was created
struct stat TargetInfo {};      // its mode and owner then

int Fail() {
  return errno != 0 ? errno : EIO;
}

// Moves a descriptor to 3 or above, so that it never stands in for a closed standard stream.
int KeepAboveStandardStreams(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int error = errno;
  close(fd);
  errno = error;
  return moved;
}

void Describe(const struct stat& info, StreamFacts& facts) {
  facts.Regular = S_ISREG(info.st_mode);
  facts.Directory = S_ISDIR(info.st_mode);
  facts.Size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  facts.Device = info.st_dev;
  facts.Inode = info.st_ino;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The path that a name leads to once its symbolic links are followed (each one relative to the
// folder of the link), up to a name that is not a link or does not exist.
int FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0) return errno == ENOENT ? 0 : Fail();
    if (!S_ISLNK(info.st_mode)) return 0;
    char link[kPathRoom];
    const ssize_t length = readlink(target.c_str(), link, sizeof link - 1);
    if (length < 0) return Fail();
    link[length] = '\0';
    target = link[0] == '/' ? std::string(link) : FolderOf(target) + "/" + link;
  }
  return ELOOP;
}

// The signals that remove the temporary output before the program ends.
sigset_t RemovingSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// Holds back the signals that remove the temporary file while it is being made or renamed.
void BlockSignals(bool block) {
  const sigset_t set = RemovingSignals();
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

extern "C" void RemoveOutputAndEnd(int signal) {
  if (TemporaryPath[0] != '\0') unlink(TemporaryPath);
  if (signal == SIGINT) _exit(255);
  std::signal(signal, SIG_DFL);
  raise(signal);
  _exit(128 + signal);
}

int OpenDirectly(const std::string& path, Stream& stream) {
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  fd = KeepAboveStandardStreams(fd);
  if (fd < 0) return Fail();
  stream = Output = fd;
  return 0;
}

#ifdef STREAMS_HAVE_THREADS
// A write that the writer thread does for the program.
struct Job {
  Stream On = kNoStream;
  const void* Data = nullptr;
  std::size_t Length = 0;
  int Error = 0;  // 0 or errno, once done
};

// The thread that writes behind the program, one job at a time. Made at its first job and kept
// for the rest of the process, waiting for the next one; it is never destroyed, so that nothing
// it waits on goes away under it when the program ends.
struct Writer {
  std::mutex Lock;
  std::condition_variable Changed;
  Job Task;           // the job handed over, and its result once done
  bool Busy = false;  // Task is handed over and not yet done
};
Writer* TheWriter = nullptr;

void Serve(Writer* writer) {
  std::unique_lock<std::mutex> lock(writer->Lock);
  while (true) {
    writer->Changed.wait(lock, [writer] { return writer->Busy; });
    Job job = writer->Task;
    lock.unlock();
    job.Error = WriteStream(job.On, job.Data, job.Length);
    lock.lock();
    writer->Task = job;
    writer->Busy = false;
    writer->Changed.notify_all();
  }
}

Writer* StartWriter() {
  auto* writer = new Writer;
  // The thread never takes the signals that remove the temporary output, so that holding them
  // back on the program's own thread (BlockSignals) holds them back for the whole process.
  const sigset_t set = RemovingSignals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &set, &before);
  std::thread(Serve, writer).detach();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return writer;
}
#endif

bool WriteUnderWay = false;  // a write is handed over and its result not yet taken
#ifndef STREAMS_HAVE_THREADS
int WrittenAtOnce = 0;  // without threads: the result of the write done at once
#endif

// The mode a new file gets from the umask.
mode_t ModeOfNewFile() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int OpenStreamForReading(const std::string& path, Stream& stream) {
  stream = kNoStream;
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  fd = KeepAboveStandardStreams(fd);
  if (fd < 0) return Fail();
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : Fail();
    close(fd);
    return error;
  }
  stream = fd;
  return 0;
}

int DescribeStream(Stream stream, StreamFacts& facts) {
  struct stat info {};
  if (fstat(stream, &info) != 0) return Fail();
  Describe(info, facts);
  return 0;
}

int DescribePath(const std::string& path, StreamFacts& facts) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return Fail();
  Describe(info, facts);
  return 0;
}

int ReadStream(Stream stream, void* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  ssize_t n;
  do {
    n = read(stream, buffer, capacity);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Fail();
  got = static_cast<std::size_t>(n);
  return 0;
}

int WriteStream(Stream stream, const void* data, std::size_t length) {
  const auto* at = static_cast<const unsigned char*>(data);
  while (length > 0) {
    const ssize_t n = write(stream, at, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? Fail() : EIO;
    at += n;
    length -= static_cast<std::size_t>(n);
  }
  return 0;
}

int CloseStream(Stream stream) {
  return close(stream) == 0 ? 0 : Fail();
}

int WriteStreamBehind(Stream stream, const void* data, std::size_t length) {
  if (const int error = FinishWritingBehind()) return error;
  WriteUnderWay = true;
#ifdef STREAMS_HAVE_THREADS
  if (TheWriter == nullptr) TheWriter = StartWriter();
  const std::lock_guard<std::mutex> lock(TheWriter->Lock);
  TheWriter->Task = Job{stream, data, length, 0};
  TheWriter->Busy = true;
  TheWriter->Changed.notify_all();
#else
  WrittenAtOnce = WriteStream(stream, data, length);
#endif
  return 0;
}

int FinishWritingBehind() {
  if (!WriteUnderWay) return 0;
  WriteUnderWay = false;
#ifdef STREAMS_HAVE_THREADS
  std::unique_lock<std::mutex> lock(TheWriter->Lock);
  TheWriter->Changed.wait(lock, [] { return !TheWriter->Busy; });
  return TheWriter->Task.Error;
#else
  return WrittenAtOnce;
#endif
}

int CreateOutputStream(const std::string& path, Stream& stream) {
  stream = kNoStream;
  OutputTarget.clear();
  TemporaryPath[0] = '\0';
  // What the name leads to as the system resolves it. A link of /proc (/dev/stdout leads to
  // /proc/self/fd/1) can lead to a pipe, a socket or a deleted file that no folder holds.
  struct stat named {};
  const bool namedExists = stat(path.c_str(), &named) == 0;
  if (!namedExists && errno != ENOENT) return Fail();
  if (namedExists && !S_ISREG(named.st_mode)) return OpenDirectly(path, stream);
  std::string target;
  if (const int error = FollowLinks(path, target)) return error;
  TargetExisted = stat(target.c_str(), &TargetInfo) == 0;
  if (!TargetExisted && errno != ENOENT) return Fail();
  // A regular file that the links' texts do not lead to is written where the system finds it.
  if (TargetExisted != namedExists ||
      (namedExists && (TargetInfo.st_dev != named.st_dev || TargetInfo.st_ino != named.st_ino))) {
    return OpenDirectly(path, stream);
  }
  // Replacing a file one may not write would succeed by rename; a plain overwrite would not.
  if (TargetExisted && access(target.c_str(), W_OK) != 0) return Fail();

  const std::string pattern = FolderOf(target) + "/.dumpex-XXXXXX";
  if (pattern.size() >= kPathRoom) return ENAMETOOLONG;
  BlockSignals(true);
  std::memcpy(TemporaryPath, pattern.c_str(), pattern.size() + 1);
  int fd = mkostemp(TemporaryPath, O_CLOEXEC);
  const int error = fd < 0 ? Fail() : 0;
  if (fd < 0) TemporaryPath[0] = '\0';
  BlockSignals(false);
  if (fd < 0) {
    // A folder one may not write, around a file one may: the file is written in place.
    if (error == EACCES || error == EPERM) return OpenDirectly(path, stream);
    // Otherwise the error is the one creating the file itself gives (a missing folder).
    return error;
  }
  fd = KeepAboveStandardStreams(fd);
  if (fd < 0) {
    const int moveError = Fail();
    DiscardOutputStream();
    return moveError;
  }
  OutputTarget = target;
  stream = Output = fd;
  return 0;
}

int CommitOutputStream() {
  if (Output == kNoStream) return 0;
  if (const int error = FinishWritingBehind()) {
    DiscardOutputStream();
    return error;
  }
  const Stream stream = Output;
  Output = kNoStream;
  if (OutputTarget.empty()) return CloseStream(stream);
  int error = 0;
  if (TargetExisted) {
    if (TargetInfo.st_uid != geteuid() || TargetInfo.st_gid != getegid()) {
      // Only a privileged user can give the file back its owner; others keep their own.
      if (fchown(stream, TargetInfo.st_uid, TargetInfo.st_gid) != 0) errno = 0;
    }
    if (fchmod(stream, TargetInfo.st_mode & 07777) != 0) error = Fail();
  } else if (fchmod(stream, ModeOfNewFile()) != 0) {
    error = Fail();
  }
  if (error == 0 && fsync(stream) != 0) error = Fail();
  if (close(stream) != 0 && error == 0) error = Fail();
  if (error != 0) {
    unlink(TemporaryPath);
    TemporaryPath[0] = '\0';
    return error;
  }
  BlockSignals(true);
  if (rename(TemporaryPath, OutputTarget.c_str()) != 0) {
    error = Fail();
    unlink(TemporaryPath);
  }
  TemporaryPath[0] = '\0';
  BlockSignals(false);
  if (error != 0) return error;
  // The rename itself is on the disk once the folder is.
  const int folder = open(FolderOf(OutputTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  OutputTarget.clear();
  return 0;
}

void DiscardOutputStream() {
  FinishWritingBehind();
  BlockSignals(true);
  if (Output != kNoStream) close(Output);
  Output = kNoStream;
  if (TemporaryPath[0] != '\0') unlink(TemporaryPath);
  TemporaryPath[0] = '\0';
  OutputTarget.clear();
  BlockSignals(false);
}

bool OutputIsTemporary() {
  return Output != kNoStream && !OutputTarget.empty();
}

void RemoveOutputOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveOutputAndEnd;
  action.sa_mask = RemovingSignals();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void ResetStreamsState() {
  DiscardOutputStream();
  TargetExisted = false;
  TargetInfo = {};
}

}  // namespace platform
