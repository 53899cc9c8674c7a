// Files and streams over the Win32 API: names in UTF-8 turned into the system's UTF-16 (long
// paths under "\\?\"), streams that are the C runtime's descriptors over the system's handles,
// the errno value of each failure, and the system's path rules.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/windows/windows_system.h"

namespace platform {

namespace windows {

namespace {

constexpr std::size_t kClassicPathLimit = MAX_PATH - 12;  // room the classic API keeps for 8.3
constexpr DWORD kLargestTransfer = 1u << 30;              // bytes of one ReadFile or WriteFile

// The system's error codes that have an errno counterpart; every other one is EIO.
struct ErrorPair {
  DWORD System;
  int Errno;
};
constexpr ErrorPair kErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},  // characters no file name may hold: no such file
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},  // a pipe being closed by its reader
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_NOT_SUPPORTED, ENOSYS},
    {ERROR_CALL_NOT_IMPLEMENTED, ENOSYS},
    {ERROR_INVALID_FUNCTION, ENOSYS},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_NEGATIVE_SEEK, EINVAL},
    {ERROR_OPERATION_ABORTED, EINTR},
};

// Moves a descriptor to 3 or above, so that it never stands in for a closed standard stream.
int KeepAboveStandardStreams(int fd) {
  std::vector<int> low;
  while (fd >= 0 && fd <= 2) {
    low.push_back(fd);
    fd = _dup(fd);
  }
  for (const int taken : low) _close(taken);
  return fd;
}

}  // namespace

std::wstring WideOf(std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return std::wstring();
  const int length = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), count);
  return wide;
}

std::string Utf8Of(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return std::string();
  const int length = static_cast<int>(text.size());
  const int count =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), count, nullptr, nullptr);
  return narrow;
}

std::wstring SystemPath(const std::string& path) {
  std::wstring wide = WideOf(path);
  if (wide.empty() || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  // The full path: the calls that move a file need to see its folder.
  const DWORD room = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (room == 0) return wide;
  std::wstring full(room, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), room, full.data(), nullptr);
  if (length == 0 || length >= room) return wide;
  full.resize(length);
  if (full.size() < kClassicPathLimit || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

int ErrorOf(DWORD error) {
  for (const ErrorPair& pair : kErrors) {
    if (pair.System == error) return pair.Errno;
  }
  return EIO;
}

int LastError() {
  return ErrorOf(GetLastError());
}

HANDLE HandleOf(Stream stream) {
  if (stream < 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(_get_osfhandle(stream));
}

int StreamOver(HANDLE handle, bool forWriting, Stream& stream) {
  stream = kNoStream;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                 (forWriting ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return EMFILE;
  }
  const int kept = KeepAboveStandardStreams(fd);
  if (kept < 0) return EMFILE;
  stream = kept;
  return 0;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace windows

namespace {

void Describe(HANDLE handle, StreamFacts& facts) {
  facts = StreamFacts{};
  const DWORD type = GetFileType(handle);
  BY_HANDLE_FILE_INFORMATION info{};
  if (type != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &info) == 0) return;
  facts.Directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.Regular = !facts.Directory;
  facts.Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts.Device = info.dwVolumeSerialNumber;
  facts.Inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// Opens a path for its facts or its bytes; a directory opens too (to be told apart).
HANDLE OpenPath(const std::string& path, DWORD access) {
  return CreateFileW(windows::SystemPath(path).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

int OpenForReading(const std::string& path, Stream& stream) {
  stream = kNoStream;
  if (path.empty()) return ENOENT;
  const HANDLE handle = OpenPath(path, GENERIC_READ);
  if (handle == INVALID_HANDLE_VALUE) return windows::LastError();
  StreamFacts facts;
  Describe(handle, facts);
  if (facts.Directory) {
    CloseHandle(handle);
    return EISDIR;
  }
  return windows::StreamOver(handle, false, stream);
}

int DescribeStream(Stream stream, StreamFacts& facts) {
  const HANDLE handle = windows::HandleOf(stream);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  Describe(handle, facts);
  return 0;
}

int DescribePath(const std::string& path, StreamFacts& facts) {
  facts = StreamFacts{};
  if (path.empty()) return ENOENT;
  const HANDLE handle = OpenPath(path, 0);
  if (handle == INVALID_HANDLE_VALUE) return windows::LastError();
  Describe(handle, facts);
  CloseHandle(handle);
  return 0;
}

int ReadStream(Stream stream, void* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  const HANDLE handle = windows::HandleOf(stream);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  const DWORD asked = capacity < windows::kLargestTransfer ? static_cast<DWORD>(capacity)
                                                           : windows::kLargestTransfer;
  DWORD read = 0;
  if (ReadFile(handle, buffer, asked, &read, nullptr) == 0) {
    // A pipe whose writer has gone has come to its end.
    const DWORD error = GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : windows::ErrorOf(error);
  }
  got = read;
  return 0;
}

int WriteStream(Stream stream, const void* data, std::size_t length) {
  const HANDLE handle = windows::HandleOf(stream);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  if (windows::IsConsole(handle)) {
    // A console shows characters: the UTF-8 text as UTF-16, whatever its code page.
    const std::wstring text =
        windows::WideOf(std::string_view(static_cast<const char*>(data), length));
    for (std::size_t at = 0; at < text.size();) {
      DWORD written = 0;
      const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 1 << 15));
      if (WriteConsoleW(handle, text.data() + at, asked, &written, nullptr) == 0) {
        return windows::LastError();
      }
      if (written == 0) return EIO;
      at += written;
    }
    return 0;
  }
  const auto* at = static_cast<const unsigned char*>(data);
  while (length > 0) {
    const DWORD asked =
        length < windows::kLargestTransfer ? static_cast<DWORD>(length) : windows::kLargestTransfer;
    DWORD written = 0;
    if (WriteFile(handle, at, asked, &written, nullptr) == 0) return windows::LastError();
    if (written == 0) return EIO;
    at += written;
    length -= written;
  }
  return 0;
}

int CloseStream(Stream stream) {
  if (windows::HandleOf(stream) == INVALID_HANDLE_VALUE) return EBADF;
  return _close(stream) == 0 ? 0 : EIO;
}

bool StreamIsTerminal(Stream stream) {
  return windows::IsConsole(windows::HandleOf(stream));
}

bool MeansDiskFull(int error) {
  return error == ENOSPC;  // the system's full disk and full quota alike
}

std::string CurrentDirectory() {
  const DWORD room = GetCurrentDirectoryW(0, nullptr);
  if (room == 0) return std::string();
  std::wstring path(room, L'\0');
  const DWORD length = GetCurrentDirectoryW(room, path.data());
  if (length == 0 || length >= room) return std::string();
  path.resize(length);
  // "C:\" is a root; any other folder goes without its trailing separator.
  if (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return windows::Utf8Of(path);
}

}  // namespace platform
