// The output of a conversion over POSIX calls: one record of the output being written, one
// choice of how it will take its name's place, and a commit that carries that choice out.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix/posix.h"
#include "platform/system.h"

namespace platform {
namespace {

using posix::LastError;
using posix::Retried;

constexpr int kMaxLinks = 40;  // links followed before giving up (ELOOP), as Linux
constexpr std::size_t kCopyBlock = std::size_t{1} << 18;  // bytes a step of the copy at the end
constexpr long long kWriteBackStep = 8ll << 20;  // bytes of a durable file between write-backs

// How the output takes its name's place at the commit.
enum class Arrival {
  kDirect,       // written directly (a device, a FIFO, a descriptor the caller named)
  kLinkedIn,     // a temporary file linked in under a name that did not exist
  kRenamedOver,  // a temporary file renamed over the existing file
  kCopiedInto,   // a temporary file copied into the existing file, which stays
};

// The output being written, from its creation to its commit.
struct PendingOutput {
  Stream Written = kNoStream;      // what the conversion writes: the temporary file or the output
  Arrival How = Arrival::kDirect;  // how it takes its place
  std::string Target;              // the file the name leads to, that a temporary file replaces
  std::string Prefix;              // the start of a temporary file's name
  Stream Existing = kNoStream;     // the existing file, open for writing, when one is replaced
  struct stat ExistingInfo {};     // its owner, group, mode, links and identity
  std::string TemporaryName;       // a named temporary file's path; empty while it has none
  std::string TemporaryFolder;     // the folder the temporary file is in
  long long WrittenAt = 0;         // bytes written to Written so far, when it is made durable
  long long WrittenBack = 0;       // of those, the bytes whose writing to the disk has begun
};

PendingOutput Pending;                // the one output of the program
unsigned char CopyBlock[kCopyBlock];  // a step of the copy into the existing file

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The descriptor that a name stands for: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N (also under /proc/thread-self and this process's number). -1 for any other.
int DescriptorNamed(const std::string& path) {
  if (path == "/dev/stdin") return kStandardInput;
  if (path == "/dev/stdout") return kStandardOutput;
  if (path == "/dev/stderr") return kStandardError;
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

// The path that a name leads to once its symbolic links are followed (each one relative to the
// folder of the link), up to a name that is not a link, does not exist or stands for a
// descriptor (whose /proc link would lead on to the file it has open).
int FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    if (DescriptorNamed(target) >= 0) return 0;
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0) return errno == ENOENT ? 0 : LastError();
    if (!S_ISLNK(info.st_mode)) return 0;
    char link[posix::kPathRoom];
    const ssize_t length = readlink(target.c_str(), link, sizeof link - 1);
    if (length < 0) return LastError();
    link[length] = '\0';
    target = link[0] == '/' ? std::string(link) : FolderOf(target) + "/" + link;
  }
  return ELOOP;
}

// A new random path for a temporary file in folder: the prefix, then letters and digits.
int RandomPath(const std::string& folder, std::string& path) {
  unsigned char noise[kRandomNameLetters];
  if (getentropy(noise, sizeof noise) != 0) return LastError();
  path = folder + "/" + Pending.Prefix + RandomNameLetters(noise);
  return path.size() < posix::kPathRoom ? 0 : ENAMETOOLONG;
}

// Names the temporary file's path for the ending signals' removal, or forgets it.
void NoteTemporaryName(const std::string& path) {
  Pending.TemporaryName = path;
  posix::SetPathToRemove(path.c_str());
}

// Closes a temporary file that is given up and removes its name, if it has one.
void DropTemporaryFile(Stream& stream) {
  posix::HoldEndingSignals(true);
  if (stream != kNoStream) close(stream);
  stream = kNoStream;
  if (!Pending.TemporaryName.empty()) unlink(Pending.TemporaryName.c_str());
  NoteTemporaryName("");
  posix::HoldEndingSignals(false);
}

// Makes a temporary file in folder, open for reading and writing: unnamed where the file system
// allows (nothing is left behind, whatever ends the program), with the mode bits given, which the
// umask and the folder's default ACL reduce as for any new file; otherwise a file of a random
// name, mode 0600.
int MakeTemporaryFile(const std::string& folder, mode_t mode, Stream& stream) {
  stream = kNoStream;
  Pending.TemporaryFolder = folder;
  int fd = Retried([&] { return open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode); });
  // A file system without unnamed files says EOPNOTSUPP (an old kernel EISDIR).
  if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return LastError();
  for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
    std::string path;
    if (const int error = RandomPath(folder, path)) return error;
    posix::HoldEndingSignals(true);
    fd = Retried([&] { return open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600); });
    const int error = fd < 0 ? LastError() : 0;
    if (fd >= 0) NoteTemporaryName(path);
    posix::HoldEndingSignals(false);
    if (fd < 0 && error != EEXIST) return error;
  }
  if (fd < 0) return EEXIST;
  fd = posix::KeepAboveStandardStreams(fd);
  if (fd < 0) {
    const int error = LastError();
    DropTemporaryFile(fd);
    return error;
  }
  stream = fd;
  return 0;
}

// Gives the temporary file what the existing file has besides its data: its owner and group (the
// group alone where the owner is this user already), its mode, ACL and extended attributes.
// Fails when any of it cannot be given, or the two files are on different file systems, so that
// the result of a rename would differ from the old file.
int GiveOwnerModeAndAttributes(Stream temporary) {
  const struct stat& old = Pending.ExistingInfo;
  struct stat info {};
  if (fstat(temporary, &info) != 0) return LastError();
  if (info.st_dev != old.st_dev) return EXDEV;
  const uid_t owner = old.st_uid == info.st_uid ? static_cast<uid_t>(-1) : old.st_uid;
  const gid_t group = old.st_gid == info.st_gid ? static_cast<gid_t>(-1) : old.st_gid;
  if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
      fchown(temporary, owner, group) != 0) {
    return LastError();
  }
  if (const int error = posix::CopyPermissionsAndAttributes(Pending.Target.c_str(),
                                                            Pending.Existing, temporary)) {
    return error;
  }
  // The set-user-ID, set-group-ID and sticky bits, which the ACL leaves out and fchown clears.
  if (fchmod(temporary, old.st_mode & 07777) != 0) return LastError();
  if (fstat(temporary, &info) != 0) return LastError();
  if (info.st_uid != old.st_uid || info.st_gid != old.st_gid ||
      (info.st_mode & 07777) != (old.st_mode & 07777)) {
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
  return (info.st_mode & S_ISVTX) == 0 || user == 0 || Pending.ExistingInfo.st_uid == user ||
         info.st_uid == user;
}

// The folder for a temporary file that is copied in at the end, where none can be made beside
// the output.
std::string FolderForCopies() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] == '/' ? folder : "/var/tmp";
}

// Opens the existing regular file the name leads to for writing, as an overwrite would open it
// (a file one may not write is refused here, though a rename would succeed). Where the links'
// texts do not lead to the file the system finds, the file is opened by its name and copied into.
// Sets renameable when its path is the links' own.
int OpenExisting(const std::string& path, const std::string& target, bool& renameable) {
  struct stat named {};
  struct stat found {};
  renameable = stat(path.c_str(), &named) == 0 && stat(target.c_str(), &found) == 0 &&
               found.st_dev == named.st_dev && found.st_ino == named.st_ino;
  Pending.Target = renameable ? target : path;
  Pending.Existing = Retried(
      [&] { return open(Pending.Target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
  if (Pending.Existing < 0) return LastError();
  if (fstat(Pending.Existing, &Pending.ExistingInfo) != 0) return LastError();
  return 0;
}

// The way an existing regular file is replaced: by rename where that leaves it as an overwrite
// would, otherwise by copying into it at the end; either way through a temporary file. A
// temporary file already made (reused) is kept where it can serve.
int ChooseForExisting(bool renameable, Stream& temporary) {
  const std::string folder = FolderOf(Pending.Target);
  const bool reused = temporary != kNoStream;
  if (renameable && Pending.ExistingInfo.st_nlink == 1 && RenameIsPermitted(folder) &&
      (reused || MakeTemporaryFile(folder, 0600, temporary) == 0)) {
    if (GiveOwnerModeAndAttributes(temporary) == 0) {
      Pending.How = Arrival::kRenamedOver;
      return 0;
    }
    if (!reused) DropTemporaryFile(temporary);
  }
  Pending.How = Arrival::kCopiedInto;
  if (reused) return 0;
  int error = MakeTemporaryFile(folder, 0600, temporary);
  if (error != 0) error = MakeTemporaryFile(FolderForCopies(), 0600, temporary);
  return error;
}

// Chooses how the output named path takes its place, and opens what the conversion writes.
int ChooseArrival(const std::string& path) {
  // What the name leads to as the system resolves it. A link of /proc (/dev/stdout leads to
  // /proc/self/fd/1) can lead to a pipe, a socket or a deleted file that no folder holds.
  struct stat named {};
  const bool exists = stat(path.c_str(), &named) == 0;
  if (!exists && errno != ENOENT) return LastError();
  std::string target;
  if (const int error = FollowLinks(path, target)) return error;
  Pending.How = Arrival::kDirect;
  if (const int descriptor = DescriptorNamed(target); descriptor >= 0) {
    // Written through the descriptor the caller opened, sharing its offset and append mode.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0) return LastError();
    if ((flags & O_ACCMODE) == O_RDONLY) return EBADF;
    Pending.Written = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    return Pending.Written < 0 ? LastError() : 0;
  }
  if (!exists) {
    // A new file, made as open(name, O_CREAT, 0666) would make it. An error is the one creating
    // the file itself gives (a missing folder, one that may not be written).
    Pending.Target = target;
    Pending.How = Arrival::kLinkedIn;
    return MakeTemporaryFile(FolderOf(target), 0666, Pending.Written);
  }
  bool renameable = false;
  if (S_ISREG(named.st_mode)) {
    if (const int error = OpenExisting(path, target, renameable)) return error;
  }
  if (!S_ISREG(named.st_mode) || !S_ISREG(Pending.ExistingInfo.st_mode)) {
    // A device, a FIFO, a terminal (or a file that turned into one meanwhile): written directly.
    if (Pending.Existing >= 0) close(Pending.Existing);
    Pending.Existing = kNoStream;
    Pending.Written = posix::KeepAboveStandardStreams(Retried(
        [&] { return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); }));
    return Pending.Written < 0 ? LastError() : 0;
  }
  return ChooseForExisting(renameable, Pending.Written);
}

// The mode a new file gets from the umask.
mode_t ModeOfNewFile() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Links the unnamed temporary file in under name; EEXIST when a file of that name exists.
int LinkTemporaryAs(const std::string& name) {
  // Linking by the descriptor needs a privilege; by its /proc name, the file's own access.
  if (linkat(Pending.Written, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  const std::string proc = "/proc/self/fd/" + std::to_string(Pending.Written);
  return linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0
             ? 0
             : LastError();
}

// Gives the unnamed temporary file a random name in its folder, to be renamed over the target.
// Signals are held back by the caller.
int NameTemporaryFile() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string path;
    if (const int error = RandomPath(Pending.TemporaryFolder, path)) return error;
    const int error = LinkTemporaryAs(path);
    if (error == EEXIST) continue;
    if (error == 0) NoteTemporaryName(path);
    return error;
  }
  return EEXIST;
}

// Links the new file in under the target's name, or renames it over the target once its data is
// on the disk: the rename gives the old data up, and a crash must not leave an empty file in its
// place. A new name needs no flush: a crash can leave it empty or missing, but no older file is
// lost (as with any plain write). EEXIST: a file of the name appeared since the output was
// created.
int PutTemporaryInPlace() {
  if (Pending.How == Arrival::kRenamedOver && fsync(Pending.Written) != 0) return LastError();
  posix::HoldEndingSignals(true);
  int error = 0;
  if (Pending.How == Arrival::kLinkedIn && Pending.TemporaryName.empty()) {
    error = LinkTemporaryAs(Pending.Target);
  } else if (Pending.How == Arrival::kLinkedIn &&
             link(Pending.TemporaryName.c_str(), Pending.Target.c_str()) == 0) {
    unlink(Pending.TemporaryName.c_str());  // a second name, taken without replacing a file
    NoteTemporaryName("");
  } else if (Pending.How == Arrival::kLinkedIn && errno != EPERM && errno != EOPNOTSUPP) {
    error = LastError();  // EEXIST among them; a file system without links is renamed into
  } else {
    if (Pending.TemporaryName.empty()) error = NameTemporaryFile();
    if (error == 0 && rename(Pending.TemporaryName.c_str(), Pending.Target.c_str()) != 0) {
      error = LastError();
      unlink(Pending.TemporaryName.c_str());
    }
    if (error == 0 || !Pending.TemporaryName.empty()) NoteTemporaryName("");
  }
  posix::HoldEndingSignals(false);
  // The folder is not flushed: after a crash it holds the old file or the new one, either whole.
  return error;
}

// Asks the system to begin writing a durable file's data to the disk once another step of it
// has been written (up to end), so that the flush at the commit finds little left to do.
void NoteWriteBack(Stream stream, long long end) {
  if (end - Pending.WrittenBack < kWriteBackStep) return;
  posix::StartWriteBack(stream, Pending.WrittenBack, end - Pending.WrittenBack);
  Pending.WrittenBack = end;
}

// Copies the finished temporary file into the existing file from its start and cuts it to the
// new length, then flushes it. One run at a time copies into a file (a lock on it), and the
// signals that end the program are held back until the copy is done. Room for the new length is
// claimed first, so that a full disk is found while the file is still whole; damaged is set once
// the file's data has been touched.
int CopyIntoExisting(bool& damaged) {
  struct stat info {};
  if (fstat(Pending.Written, &info) != 0) return LastError();
  const off_t length = info.st_size;
  // A file system without locks is copied into all the same.
  Retried([] { return flock(Pending.Existing, LOCK_EX); });
  if (const int error = posix::ClaimRoom(Pending.Existing, length)) return error;
  Pending.WrittenBack = 0;
  posix::HoldEndingSignals(true);
  damaged = true;
  int error = 0;
  for (off_t at = 0; at < length && error == 0;) {
    const ssize_t got =
        Retried([&] { return pread(Pending.Written, CopyBlock, sizeof CopyBlock, at); });
    if (got <= 0) {
      error = got < 0 ? LastError() : EIO;
      break;
    }
    for (ssize_t done = 0; done < got && error == 0;) {
      const ssize_t put = Retried([&] {
        return pwrite(Pending.Existing, CopyBlock + done, static_cast<std::size_t>(got - done),
                      at + done);
      });
      if (put <= 0) error = put < 0 ? LastError() : EIO;
      if (put > 0) done += put;
    }
    at += got;
    NoteWriteBack(Pending.Existing, at);
  }
  // Cut to the new length where the old data was longer (a file of /proc or /sys, which reports
  // no length, is not cut).
  if (error == 0 && fstat(Pending.Existing, &info) != 0) error = LastError();
  if (error == 0 && info.st_size > length && ftruncate(Pending.Existing, length) != 0) {
    error = LastError();
  }
  if (error == 0 && fsync(Pending.Existing) != 0) error = LastError();
  posix::HoldEndingSignals(false);
  if (error == 0) damaged = false;
  return error;
}

}  // namespace

int CreateOutputStream(const std::string& path, std::string_view temporaryPrefix, Stream& stream) {
  stream = kNoStream;
  CloseOutputFiles();
  Pending.Prefix = temporaryPrefix;
  if (path.empty()) return ENOENT;
  if (const int error = ChooseArrival(path)) {
    CloseOutputFiles();
    return error;
  }
  stream = Pending.Written;
  return 0;
}

bool OutputOpen() {
  return Pending.Written != kNoStream;
}

// Closes what the output has open and removes a temporary file's name if it still has one.
void CloseOutputFiles() {
  DropTemporaryFile(Pending.Written);
  if (Pending.Existing != kNoStream) close(Pending.Existing);
  const std::string prefix = Pending.Prefix;
  Pending = PendingOutput{};
  Pending.Prefix = prefix;
}

// Carries the chosen arrival out.
int PutOutputInPlace(bool& damaged) {
  switch (Pending.How) {
    case Arrival::kDirect: {
      const Stream stream = Pending.Written;
      Pending.Written = kNoStream;
      return CloseStream(stream);
    }
    case Arrival::kLinkedIn: {
      // A named temporary file is made 0600: it gets the mode of a new file.
      if (!Pending.TemporaryName.empty() && fchmod(Pending.Written, ModeOfNewFile()) != 0) {
        return LastError();
      }
      const int error = PutTemporaryInPlace();
      if (error != EEXIST) return error;
      // Another run made a file of the name meanwhile: it is replaced as an existing file would
      // have been, from the same temporary file.
      bool renameable = false;
      if (const int openError = OpenExisting(Pending.Target, Pending.Target, renameable)) {
        return openError;
      }
      if (!S_ISREG(Pending.ExistingInfo.st_mode)) return EEXIST;
      if (const int chooseError = ChooseForExisting(renameable, Pending.Written))
        return chooseError;
      return PutOutputInPlace(damaged);
    }
    case Arrival::kRenamedOver: {
      const int error = PutTemporaryInPlace();
      // A rename that the folder refuses after all (a mount, a sticky folder's rule the checks
      // did not foresee) leaves the existing file to be copied into.
      if (error == EPERM || error == EACCES || error == EBUSY || error == EXDEV) {
        return CopyIntoExisting(damaged);
      }
      return error;
    }
    case Arrival::kCopiedInto:
      return CopyIntoExisting(damaged);
  }
  return EINVAL;
}

std::string TemporaryFolderElsewhere() {
  if (Pending.Written == kNoStream || Pending.How == Arrival::kDirect) return std::string();
  return Pending.TemporaryFolder == FolderOf(Pending.Target) ? std::string()
                                                             : Pending.TemporaryFolder;
}

namespace posix {

void NoteWritten(int fd, std::size_t length) {
  // Only a file that replaces an existing one by rename is made durable as it is written; the
  // copy into an existing file starts its own write-back.
  if (fd != Pending.Written || Pending.How != Arrival::kRenamedOver) return;
  Pending.WrittenAt += static_cast<long long>(length);
  NoteWriteBack(fd, Pending.WrittenAt);
}

void ResetOutputState() {
  CloseOutputFiles();
  Pending = PendingOutput{};
}

}  // namespace posix

}  // namespace platform
