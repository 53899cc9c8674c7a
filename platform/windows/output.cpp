// The all-or-nothing output of a conversion with what Windows offers: the result is written to a
// temporary file and takes the output's place only once it is complete.
// - a new name: the temporary file, made in the output's folder, is moved in under the name, and
//   never over a file that appeared there meanwhile;
// - an existing file with one link: ReplaceFileW puts the temporary file in its place, giving it
//   the old file's ACL, attributes, streams and creation time (an overwrite's looks);
// - an existing file with more links, or in a folder this user may not write: the temporary file
//   (beside it, else in the user's folder for temporary files) is copied into the file itself at
//   the end, which keeps its identity, links and everything else of it;
// - a device (CON, NUL, COM1, a named pipe): written directly.
// Until it takes its place the temporary file is marked to be deleted when it is closed, so that
// a program ended any way at all (even killed) leaves none behind.
#include <algorithm>
#include <random>

#include "platform/windows/windows_system.h"

namespace platform {

namespace {

constexpr std::size_t kCopyBlock = std::size_t{1} << 18;  // bytes a step of the copy at the end
// The attributes of a replaced file that its successor keeps.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// How the output takes its place at the commit, decided when it is created.
enum class Arrival {
  kDirect,      // written directly (a device, a pipe)
  kMovedIn,     // a temporary file that becomes a new file of the name
  kReplaced,    // a temporary file that replaces the existing file (ReplaceFileW)
  kCopiedInto,  // a temporary file copied into the existing file, which stays
};

Stream Output = kNoStream;                   // the open output (the temporary file or the device)
Arrival How = Arrival::kDirect;              // how Output takes its place
std::wstring Target;                         // the output's name, as the system takes it
std::wstring TemporaryPath;                  // the temporary file's name, empty when there is none
HANDLE Existing = INVALID_HANDLE_VALUE;      // the existing file, open for writing, for a copy in
BY_HANDLE_FILE_INFORMATION ExistingLooks{};  // its attributes and times when it was opened
std::string ElsewhereFolder;                 // the temporary file's folder when not the output's
unsigned char CopyBlock[kCopyBlock];         // a step of the copy into the existing file

// Marks an open file to be deleted once its last handle is closed, or takes the mark off.
bool MarkForDeletion(HANDLE file, bool deletion) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deletion ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) !=
         0;
}

// Random characters for a temporary file's name, from the system's entropy (rand_s, through
// std::random_device).
std::string RandomCharacters() {
  std::random_device source;
  unsigned char noise[kRandomNameLetters];
  for (unsigned char& byte : noise) byte = static_cast<unsigned char>(source());
  return RandomNameLetters(noise);
}

// Makes a temporary file in folder (a path ending in its separator, or empty for the current
// folder), its name the prefix and random characters, open for reading and writing and marked to
// be deleted on close; its name goes into TemporaryPath. Returns the error of creating a file
// there (a missing folder, one that may not be written).
int MakeTemporaryFile(const std::string& folder, std::string_view prefix, Stream& stream) {
  stream = kNoStream;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::wstring path =
        windows::SystemPath(folder + std::string(prefix) + RandomCharacters());
    windows::HoldEnding(true);
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (file != INVALID_HANDLE_VALUE) {
      TemporaryPath = path;
      windows::SetPathToRemove(path);
      // Where the mark cannot be set, the control handler and the program's end remove it.
      MarkForDeletion(file, true);
    }
    windows::HoldEnding(false);
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
    if (error != 0) return windows::ErrorOf(error);
    return windows::StreamOver(file, true, stream);
  }
  return EEXIST;
}

// The folder for a temporary file that is copied in at the end, where none can be made beside
// the output: the user's folder for temporary files (TMP, TEMP, the profile's), with its
// separator.
std::string FolderForCopies() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return std::string();
  return windows::Utf8Of(std::wstring_view(folder, length));
}

// The output is an existing file, open for writing in Existing: replaced where it has one link
// and its folder takes a temporary file, otherwise copied into.
int ChooseForExisting(const std::string& path, std::string_view prefix, DWORD links,
                      Stream& stream) {
  const bool beside = MakeTemporaryFile(DirectoryPart(path), prefix, stream) == 0;
  if (beside && links == 1) {
    // ReplaceFileW opens the file itself: this program's handle on it goes.
    CloseHandle(Existing);
    Existing = INVALID_HANDLE_VALUE;
    How = Arrival::kReplaced;
    return 0;
  }
  if (!beside) {
    ElsewhereFolder = FolderForCopies();
    if (const int error = MakeTemporaryFile(ElsewhereFolder, prefix, stream)) return error;
  }
  How = Arrival::kCopiedInto;
  return 0;
}

// Copies the finished temporary file into the existing file from its start and cuts it to the
// new length, then flushes it. One run at a time copies into a file (a lock on it), and the
// control events are held back until the copy is done. Room for the new length is claimed first,
// so that a full disk is found while the file is still whole; damaged is set once the file's
// data has been touched.
int CopyIntoExisting(bool& damaged) {
  const HANDLE from = windows::HandleOf(Output);
  LARGE_INTEGER length{};
  LARGE_INTEGER before{};
  if (GetFileSizeEx(from, &length) == 0 || GetFileSizeEx(Existing, &before) == 0) {
    return windows::LastError();
  }
  OVERLAPPED whole{};
  LockFileEx(Existing, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
  if (length.QuadPart > before.QuadPart) {
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize = length;
    if (SetFileInformationByHandle(Existing, FileAllocationInfo, &room, sizeof room) == 0) {
      const DWORD error = GetLastError();
      if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
        UnlockFileEx(Existing, 0, MAXDWORD, MAXDWORD, &whole);
        return ENOSPC;
      }
    }
  }
  windows::HoldEnding(true);
  damaged = true;
  int error = 0;
  for (std::int64_t at = 0; at < length.QuadPart && error == 0;) {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    const DWORD asked = static_cast<DWORD>(
        std::min<std::int64_t>(static_cast<std::int64_t>(kCopyBlock), length.QuadPart - at));
    if (ReadFile(from, CopyBlock, asked, &got, &place) == 0 || got == 0) {
      error = got == 0 ? EIO : windows::LastError();
      break;
    }
    DWORD put = 0;
    if (WriteFile(Existing, CopyBlock, got, &put, &place) == 0 || put != got) {
      error = put != got ? EIO : windows::LastError();
      break;
    }
    at += got;
  }
  if (error == 0 && before.QuadPart > length.QuadPart) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile = length;
    if (SetFileInformationByHandle(Existing, FileEndOfFileInfo, &end, sizeof end) == 0) {
      error = windows::LastError();
    }
  }
  if (error == 0 && FlushFileBuffers(Existing) == 0) error = windows::LastError();
  windows::HoldEnding(false);
  UnlockFileEx(Existing, 0, MAXDWORD, MAXDWORD, &whole);
  if (error == 0) damaged = false;
  return error;
}

// Puts the finished, closed temporary file in the output's place: moved in under a new name
// (failing where a file of the name appeared meanwhile), or replacing the existing file. The
// control events are held back by the caller.
int PutTemporaryInPlace() {
  if (How == Arrival::kMovedIn) {
    // A new name is not waited for on the disk (no write-through), as no new file is.
    if (MoveFileExW(TemporaryPath.c_str(), Target.c_str(), 0) == 0) {
      return windows::LastError();
    }
    TemporaryPath.clear();
    return 0;
  }
  if (ReplaceFileW(Target.c_str(), TemporaryPath.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                   nullptr, nullptr) != 0) {
    TemporaryPath.clear();
    return 0;
  }
  const DWORD error = GetLastError();
  // The old file gone and the new one still under its temporary name: it is moved in.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
      MoveFileExW(TemporaryPath.c_str(), Target.c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
    TemporaryPath.clear();
    return 0;
  }
  return windows::ErrorOf(error == ERROR_UNABLE_TO_REMOVE_REPLACED ? ERROR_ACCESS_DENIED : error);
}

// Replacing failed where the old file could not be replaced (another program holds it open, a
// folder's permissions): the result is copied into it instead.
int CopyInAfterAll(bool& damaged) {
  Existing = CreateFileW(Target.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (Existing == INVALID_HANDLE_VALUE) return windows::LastError();
  const HANDLE temporary =
      CreateFileW(TemporaryPath.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (temporary == INVALID_HANDLE_VALUE) return windows::LastError();
  MarkForDeletion(temporary, true);
  if (const int error = windows::StreamOver(temporary, false, Output)) return error;
  return CopyIntoExisting(damaged);
}

}  // namespace

int CreateOutputStream(const std::string& path, std::string_view temporaryPrefix, Stream& stream) {
  stream = kNoStream;
  CloseOutputFiles();
  if (path.empty()) return ENOENT;
  Target = windows::SystemPath(path);
  // What the name is now: a device, a directory, an existing file, or nothing yet.
  const HANDLE opened = CreateFileW(Target.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(Target.c_str());
    int result = 0;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      result = EISDIR;
    } else if (error == ERROR_FILE_NOT_FOUND) {
      // A new file, made as creating it would make it: an error is the one creating it gives.
      result = MakeTemporaryFile(DirectoryPart(path), temporaryPrefix, Output);
      How = Arrival::kMovedIn;
    } else {
      result = windows::ErrorOf(error);
    }
    if (result != 0) CloseOutputFiles();
    stream = Output;
    return result;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(opened) != FILE_TYPE_DISK || GetFileInformationByHandle(opened, &info) == 0) {
    How = Arrival::kDirect;
    const int error = windows::StreamOver(opened, true, Output);
    stream = Output;
    return error;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    // Refused as an overwrite is, by whoever asks (the system lets an administrator write it).
    CloseHandle(opened);
    CloseOutputFiles();
    return EACCES;
  }
  Existing = opened;
  ExistingLooks = info;
  const int error = ChooseForExisting(path, temporaryPrefix, info.nNumberOfLinks, Output);
  if (error != 0) CloseOutputFiles();
  stream = Output;
  return error;
}

bool OutputOpen() {
  return Output != kNoStream;
}

// Closes the output and removes the temporary file, if there is one.
void CloseOutputFiles() {
  windows::HoldEnding(true);
  if (Output != kNoStream) CloseStream(Output);
  Output = kNoStream;
  if (!TemporaryPath.empty()) DeleteFileW(TemporaryPath.c_str());
  TemporaryPath.clear();
  windows::SetPathToRemove(std::wstring());
  windows::HoldEnding(false);
  if (Existing != INVALID_HANDLE_VALUE) CloseHandle(Existing);
  Existing = INVALID_HANDLE_VALUE;
  Target.clear();
  ElsewhereFolder.clear();
  How = Arrival::kDirect;
}

int PutOutputInPlace(bool& damaged) {
  if (How == Arrival::kDirect) {
    const Stream stream = Output;
    Output = kNoStream;
    return CloseStream(stream);
  }
  const HANDLE temporary = windows::HandleOf(Output);
  if (How == Arrival::kCopiedInto) return CopyIntoExisting(damaged);
  // Only a file that replaces an existing one is made durable first, so that the old data is
  // given up only for new data on the disk; a new name is as safe as any file written.
  if (How == Arrival::kReplaced && FlushFileBuffers(temporary) == 0) return windows::LastError();
  // The replaced file's creation time and attributes, given to its successor here as
  // ReplaceFileW gives them, so that they hold where its emulation does not (wine).
  if (How == Arrival::kReplaced)
    SetFileTime(temporary, &ExistingLooks.ftCreationTime, nullptr, nullptr);
  windows::HoldEnding(true);
  int error = MarkForDeletion(temporary, false) ? 0 : windows::LastError();
  if (error == 0) {
    CloseStream(Output);
    Output = kNoStream;
    if (How == Arrival::kReplaced) {
      SetFileAttributesW(TemporaryPath.c_str(), ExistingLooks.dwFileAttributes & kKeptAttributes);
    }
    error = PutTemporaryInPlace();
  }
  windows::HoldEnding(false);
  if (How == Arrival::kReplaced && error == EACCES) error = CopyInAfterAll(damaged);
  return error;
}

std::string TemporaryFolderElsewhere() {
  return Output != kNoStream ? ElsewhereFolder : std::string();
}

void windows::ResetOutputState() {
  CloseOutputFiles();
}

}  // namespace platform
