// Files of the web back end: the page's program reads only the files built into it
// (embedded_files.h), by their absolute paths; a relative path is taken from the root, the
// program's current directory.
#include <cstring>

#include "platform/platform.h"
#include "platform/web/embedded_files.h"

namespace platform {

namespace {

using web::EmbeddedFile;
using web::kEmbeddedFiles;

constexpr int kOpenFiles = 8;  // files open at one time

struct OpenFile {
  const EmbeddedFile* File = nullptr;  // nullptr: the handle is free
  std::size_t Position = 0;
};

OpenFile Open[kOpenFiles];

const EmbeddedFile* Find(const std::string& path) {
  const std::string absolute = path.starts_with('/') ? path : "/" + path;
  for (const EmbeddedFile* file = kEmbeddedFiles; file->Path != nullptr; ++file) {
    if (absolute == file->Path) return file;
  }
  return nullptr;
}

OpenFile* OpenOf(FileHandle handle) {
  if (handle < 0 || handle >= kOpenFiles || Open[handle].File == nullptr) return nullptr;
  return &Open[handle];
}

}  // namespace

bool FileExists(const std::string& path) {
  return Find(path) != nullptr;
}

std::string CurrentDirectory() {
  return "/";
}

FileHandle OpenForReading(const std::string& path) {
  const EmbeddedFile* file = Find(path);
  if (file == nullptr) return -1;
  for (FileHandle handle = 0; handle < kOpenFiles; ++handle) {
    if (Open[handle].File == nullptr) {
      Open[handle] = {file, 0};
      return handle;
    }
  }
  return -1;
}

bool GetFileSize(FileHandle file, std::uint64_t& size) {
  const OpenFile* open = OpenOf(file);
  if (open == nullptr) return false;
  size = open->File->Size;
  return true;
}

bool ReadBytes(FileHandle file, void* buffer, std::size_t count) {
  OpenFile* open = OpenOf(file);
  if (open == nullptr || count > open->File->Size - open->Position) return false;
  std::memcpy(buffer, open->File->Bytes + open->Position, count);
  open->Position += count;
  return true;
}

bool CloseFile(FileHandle file) {
  OpenFile* open = OpenOf(file);
  if (open == nullptr) return false;
  *open = {};
  return true;
}

}  // namespace platform
