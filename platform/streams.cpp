// Byte streams over POSIX descriptors and the all-or-nothing output of a conversion.
#include "platform/streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/status_line.h"

// Natively a replaced file's ACL and extended attributes go to its successor through libacl and
// libattr; the web page's program writes only to its devices and has neither.
#ifndef __EMSCRIPTEN__
#define STREAMS_COPY_ACL_AND_ATTRIBUTES 1
#include <acl/libacl.h>
#include <attr/libattr.h>
#endif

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

constexpr std::size_t kCopyBlock = std::size_t{1} << 18;  // bytes a step of the copy at the end

// How the output takes its place at the commit, decided when it is created.
enum class OutputWay {
  kDirect,  // written directly (a device, a FIFO, a descriptor named by the caller)
  kLinkIn,  // a temporary file that becomes a new file of the name
  kRename,  // a temporary file renamed over the existing file
  kCopyIn,  // a temporary file copied into the existing file, which stays
};

Stream Output = kNoStream;           // the open output (the temporary file or the file), or none
OutputWay Way = OutputWay::kDirect;  // how Output takes its place
std::string OutputTarget;            // the file the name leads to, that a temporary output replaces
Stream Existing = kNoStream;         // that file, open for writing, while it exists and is replaced
struct stat TargetInfo {};           // its owner, group, mode, links and identity then
char TemporaryPath[kPathRoom];       // a named temporary file's path, empty when the file has none;
                                     // read by the signal handler
unsigned char CopyBlock[kCopyBlock];  // a step of the copy into the existing file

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

int DescriptorNamed(const std::string& path);

// The path that a name leads to once its symbolic links are followed (each one relative to the
// folder of the link), up to a name that is not a link, does not exist or stands for a
// descriptor (whose /proc link would lead on to the file it has open).
int FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    if (DescriptorNamed(target) >= 0) return 0;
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

// The signals that remove a named temporary output before the program ends: those that end a
// program by default and that a user or a script sends, and SIGPIPE, which a reader of the output
// that goes away sends (SIGKILL cannot be caught, which is why the temporary file has no name
// wherever the file system allows).
constexpr int kRemovingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                    SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE};

sigset_t RemovingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kRemovingSignals) sigaddset(&set, signal);
  return set;
}

// Holds back the signals that remove the temporary file while it is being made or renamed.
void BlockSignals(bool block) {
  const sigset_t set = RemovingSignals();
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

extern "C" void RemoveOutputAndEnd(int signal) {
  EraseStatusLine();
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
  Way = OutputWay::kDirect;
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
  // back on the program's own thread (BlockSignals) holds them back for the whole process; but
  // SIGPIPE, which its own write to a pipe whose reader has gone raises in the thread itself.
  sigset_t set = RemovingSignals();
  sigdelset(&set, SIGPIPE);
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

// The descriptor that a name stands for: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N (also under /proc/thread-self and this process's number). -1 for any other.
int DescriptorNamed(const std::string& path) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  const std::string folders[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                 "/proc/" + std::to_string(getpid()) + "/fd/"};
  for (const std::string& folder : folders) {
    if (path.compare(0, folder.size(), folder) != 0) continue;
    const std::string number = path.substr(folder.size());
    if (number.empty() || number.size() > 9 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
      return -1;
    }
    return std::atoi(number.c_str());
  }
  return -1;
}

// Writes through a descriptor the caller opened, sharing its offset and its append mode.
int OpenThroughDescriptor(int descriptor, Stream& stream) {
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0) return Fail();
  if ((flags & O_ACCMODE) == O_RDONLY) return EBADF;
  const int fd = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return Fail();
  stream = Output = fd;
  Way = OutputWay::kDirect;
  return 0;
}

// Closes a temporary file that is given up and removes its name, if it has one.
void DropTemporaryFile(Stream& stream) {
  BlockSignals(true);
  if (stream != kNoStream) close(stream);
  stream = kNoStream;
  if (TemporaryPath[0] != '\0') unlink(TemporaryPath);
  TemporaryPath[0] = '\0';
  BlockSignals(false);
}

// Makes a temporary file in folder, open for reading and writing: unnamed where the file system
// allows (nothing is left behind, whatever ends the program), with the mode bits given, which
// the umask and the folder's default ACL reduce as for any new file; otherwise a file of a
// random name, mode 0600, whose path goes into TemporaryPath.
int MakeTemporaryFile(const std::string& folder, mode_t mode, Stream& stream) {
  stream = kNoStream;
#ifdef O_TMPFILE
  int fd;
  do {
    fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  // A file system without unnamed files says EOPNOTSUPP (an old kernel EISDIR).
  if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Fail();
  if (fd >= 0) {
    fd = KeepAboveStandardStreams(fd);
    if (fd < 0) return Fail();
    stream = fd;
    return 0;
  }
#else
  (void)mode;
#endif
  const std::string pattern = folder + "/.dumpex-XXXXXX";
  if (pattern.size() >= kPathRoom) return ENAMETOOLONG;
  BlockSignals(true);
  std::memcpy(TemporaryPath, pattern.c_str(), pattern.size() + 1);
  int named = mkostemp(TemporaryPath, O_CLOEXEC);
  const int error = named < 0 ? Fail() : 0;
  if (named < 0) TemporaryPath[0] = '\0';
  BlockSignals(false);
  if (named < 0) return error;
  named = KeepAboveStandardStreams(named);
  if (named < 0) {
    const int moveError = Fail();
    DropTemporaryFile(named);
    return moveError;
  }
  stream = named;
  return 0;
}

// Gives the temporary file what the existing file has besides its data: its owner and group
// (the group alone where the owner is this user already), its mode, ACL and extended
// attributes. Fails when any of it cannot be given, or the two files are on different file
// systems, so that the result of a rename would differ from the old file.
int GiveLooksOfExisting(Stream temporary) {
  struct stat info {};
  if (fstat(temporary, &info) != 0) return Fail();
  if (info.st_dev != TargetInfo.st_dev) return EXDEV;
  const uid_t owner = TargetInfo.st_uid == info.st_uid ? static_cast<uid_t>(-1) : TargetInfo.st_uid;
  const gid_t group = TargetInfo.st_gid == info.st_gid ? static_cast<gid_t>(-1) : TargetInfo.st_gid;
  if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
      fchown(temporary, owner, group) != 0) {
    return Fail();
  }
#ifdef STREAMS_COPY_ACL_AND_ATTRIBUTES
  const char* const name = OutputTarget.c_str();
  // The mode with the ACL (its mode bits alone where the file has none), then every extended
  // attribute but those that stand for the permissions.
  if (perm_copy_fd(name, Existing, name, temporary, nullptr) != 0) return Fail();
  if (attr_copy_fd(name, Existing, name, temporary, nullptr, nullptr) != 0) return Fail();
#endif
  // The set-user-ID, set-group-ID and sticky bits, which the ACL leaves out and fchown clears.
  if (fchmod(temporary, TargetInfo.st_mode & 07777) != 0) return Fail();
  if (fstat(temporary, &info) != 0) return Fail();
  if (info.st_uid != TargetInfo.st_uid || info.st_gid != TargetInfo.st_gid ||
      (info.st_mode & 07777) != (TargetInfo.st_mode & 07777)) {
    return EPERM;
  }
  return 0;
}

// True when this user may rename over the existing file in its folder: outside a sticky folder
// always (given write access, which making the temporary file there proves), in one only as the
// file's or the folder's owner, or as root.
bool RenameIsPermitted(const std::string& folder) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return false;
  const uid_t user = geteuid();
  return (info.st_mode & S_ISVTX) == 0 || user == 0 || TargetInfo.st_uid == user ||
         info.st_uid == user;
}

// The folder for a temporary file that is copied in at the end, where none can be made beside
// the output.
std::string FolderForCopies() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] == '/' ? folder : "/var/tmp";
}

// The existing regular file is replaced by rename when that leaves it as an overwrite would,
// otherwise by copying into it at the end; either way through a temporary file.
int ReplaceExisting(const std::string& folder, bool linksLeadThere, Stream& stream) {
  Stream temporary = kNoStream;
  if (linksLeadThere && TargetInfo.st_nlink == 1 && RenameIsPermitted(folder) &&
      MakeTemporaryFile(folder, 0600, temporary) == 0) {
    if (GiveLooksOfExisting(temporary) == 0) {
      stream = Output = temporary;
      Way = OutputWay::kRename;
      return 0;
    }
    DropTemporaryFile(temporary);
  }
  int error = MakeTemporaryFile(folder, 0600, temporary);
  if (error != 0) error = MakeTemporaryFile(FolderForCopies(), 0600, temporary);
  if (error != 0) return error;
  stream = Output = temporary;
  Way = OutputWay::kCopyIn;
  return 0;
}

// Gives the unnamed temporary file a name in the output's folder: the output's own name when it
// is still free, otherwise a random one (whose path goes into TemporaryPath) to be renamed over
// it. Signals are held back by the caller.
int LinkTemporaryFile(bool newName) {
  const std::string proc = "/proc/self/fd/" + std::to_string(Output);
  const auto link = [&](const char* name) {
    // Linking by the descriptor needs a privilege; by its /proc name, the file's own access.
    if (linkat(Output, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    return linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : Fail();
  };
  if (newName) {
    const int error = link(OutputTarget.c_str());
    if (error != EEXIST) return error;  // made, or failed; EEXIST: another run made it meanwhile
  }
  const std::string pattern = FolderOf(OutputTarget) + "/.dumpex-";
  if (pattern.size() + 16 >= kPathRoom) return ENAMETOOLONG;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[kPathRoom];
    std::snprintf(name, sizeof name, "%s%08x%04x", pattern.c_str(), static_cast<unsigned>(getpid()),
                  static_cast<unsigned>(attempt));
    const int error = link(name);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    std::memcpy(TemporaryPath, name, std::strlen(name) + 1);
    return 0;
  }
  return EEXIST;
}

// Puts the finished temporary file in the existing file's place by renaming it over the name,
// or under the name when there was none. Returns EXDEV-like errors of the rename untouched.
int PutTemporaryInPlace() {
  BlockSignals(true);
  int error = 0;
  if (TemporaryPath[0] == '\0') {
    error = LinkTemporaryFile(Way == OutputWay::kLinkIn);
  }
  if (error == 0 && TemporaryPath[0] != '\0') {
    if (rename(TemporaryPath, OutputTarget.c_str()) != 0) {
      error = Fail();
      unlink(TemporaryPath);
    }
    TemporaryPath[0] = '\0';
  }
  BlockSignals(false);
  if (error != 0) return error;
  // The new name is on the disk once the folder is.
  const int folder = open(FolderOf(OutputTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return 0;
}

// Claims the disk room for length bytes of a file without changing its length or its data, where
// the file system can (the web page's program has no such call, and writes to no file).
int ClaimRoom(Stream stream, off_t length) {
#ifdef __EMSCRIPTEN__
  (void)stream;
  (void)length;
#else
  if (length > 0 && fallocate(stream, FALLOC_FL_KEEP_SIZE, 0, length) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS) {
    return Fail();
  }
#endif
  return 0;
}

// Copies the finished temporary file into the existing file from its start and cuts it to the
// new length, then flushes it. One run at a time copies into a file (a lock on it), and the
// signals that end the program are held back until the copy is done. Room for the new length is
// claimed first, so that a full disk is found while the file is still whole; damaged is set once
// the file's data has been touched.
int CopyIntoExisting(bool& damaged) {
  struct stat info {};
  if (fstat(Output, &info) != 0) return Fail();
  const off_t length = info.st_size;
  while (flock(Existing, LOCK_EX) != 0) {
    if (errno != EINTR) break;  // a file system without locks is copied into all the same
  }
  if (const int error = ClaimRoom(Existing, length)) return error;
  BlockSignals(true);
  damaged = true;
  int error = 0;
  for (off_t at = 0; at < length && error == 0;) {
    const ssize_t got = pread(Output, CopyBlock, sizeof CopyBlock, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? Fail() : EIO;
      break;
    }
    for (ssize_t done = 0; done < got && error == 0;) {
      const ssize_t put =
          pwrite(Existing, CopyBlock + done, static_cast<std::size_t>(got - done), at + done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) error = put < 0 ? Fail() : EIO;
      if (put > 0) done += put;
    }
    at += got;
  }
  // Cut to the new length where the old data was longer (a file of /proc or /sys, which reports
  // no length, is not cut).
  if (error == 0 && fstat(Existing, &info) != 0) error = Fail();
  if (error == 0 && info.st_size > length && ftruncate(Existing, length) != 0) error = Fail();
  if (error == 0 && fsync(Existing) != 0) error = Fail();
  BlockSignals(false);
  if (error == 0) damaged = false;
  return error;
}

// Closes the output and the existing file, removing a temporary file's name if it still has one.
void CloseOutputFiles() {
  DropTemporaryFile(Output);
  if (Existing != kNoStream) close(Existing);
  Existing = kNoStream;
  OutputTarget.clear();
  Way = OutputWay::kDirect;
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
  CloseOutputFiles();
  if (path.empty()) return ENOENT;
  // What the name leads to as the system resolves it. A link of /proc (/dev/stdout leads to
  // /proc/self/fd/1) can lead to a pipe, a socket or a deleted file that no folder holds.
  struct stat named {};
  const bool namedExists = stat(path.c_str(), &named) == 0;
  if (!namedExists && errno != ENOENT) return Fail();
  std::string target;
  if (const int error = FollowLinks(path, target)) return error;
  if (const int descriptor = DescriptorNamed(target); descriptor >= 0) {
    return OpenThroughDescriptor(descriptor, stream);
  }
  if (namedExists && !S_ISREG(named.st_mode)) return OpenDirectly(path, stream);
  const std::string folder = FolderOf(target);

  if (!namedExists) {
    // A new file, made as open(name, O_CREAT, 0666) would make it. An error is the one creating
    // the file itself gives (a missing folder, one that may not be written).
    Stream temporary = kNoStream;
    if (const int error = MakeTemporaryFile(folder, 0666, temporary)) return error;
    OutputTarget = target;
    stream = Output = temporary;
    Way = OutputWay::kLinkIn;
    return 0;
  }

  // An existing regular file, opened for writing as an overwrite would open it (a file one may
  // not write is refused here, though a rename would succeed). Where the links' texts do not
  // lead to the file the system finds, the file is opened by its name and copied into.
  struct stat found {};
  const bool linksLeadThere = stat(target.c_str(), &found) == 0 && found.st_dev == named.st_dev &&
                              found.st_ino == named.st_ino;
  const std::string& opened = linksLeadThere ? target : path;
  do {
    Existing = open(opened.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (Existing < 0 && errno == EINTR);
  if (Existing < 0) return Fail();
  if (fstat(Existing, &TargetInfo) != 0 || !S_ISREG(TargetInfo.st_mode)) {
    // It changed into something else since: written directly as any such output.
    const int error = S_ISREG(TargetInfo.st_mode) ? Fail() : 0;
    close(Existing);
    Existing = kNoStream;
    return error != 0 ? error : OpenDirectly(path, stream);
  }
  OutputTarget = opened;
  const int error = ReplaceExisting(folder, linksLeadThere, stream);
  if (error != 0) CloseOutputFiles();
  return error;
}

int CommitOutputStream(bool& damaged) {
  damaged = false;
  if (Output == kNoStream) return 0;
  if (const int error = FinishWritingBehind()) {
    DiscardOutputStream();
    return error;
  }
  if (Way == OutputWay::kDirect) {
    const Stream stream = Output;
    Output = kNoStream;
    return CloseStream(stream);
  }
  int error = 0;
  if (Way == OutputWay::kLinkIn && TemporaryPath[0] != '\0' &&
      fchmod(Output, ModeOfNewFile()) != 0) {
    error = Fail();  // a named temporary file is made 0600: it gets the mode of a new file
  }
  if (Way == OutputWay::kCopyIn) {
    if (error == 0) error = CopyIntoExisting(damaged);
  } else {
    if (error == 0 && fsync(Output) != 0) error = Fail();
    if (error == 0) error = PutTemporaryInPlace();
    // A rename that the folder refuses after all (a mount, a sticky folder's rule the checks
    // did not foresee) leaves the existing file to be copied into.
    if ((error == EPERM || error == EACCES || error == EBUSY || error == EXDEV) &&
        Way == OutputWay::kRename) {
      error = CopyIntoExisting(damaged);
    }
  }
  CloseOutputFiles();
  return error;
}

void DiscardOutputStream() {
  FinishWritingBehind();
  CloseOutputFiles();
}

bool OutputIsTemporary() {
  return Output != kNoStream && Way != OutputWay::kDirect;
}

void RemoveOutputOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveOutputAndEnd;
  action.sa_mask = RemovingSignals();
  for (const int signal : kRemovingSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

void ExitProgram(int exitCode) {
  EraseStatusLine();
  DiscardOutputStream();
  std::exit(exitCode);
}

void ResetStreamsState() {
  DiscardOutputStream();
  TargetInfo = {};
}

}  // namespace platform
