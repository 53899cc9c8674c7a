// The files of the tour's page, which has no file system: only the files built into the program
// (built_in_files.h), by their absolute paths; a relative path is taken from the root, the
// program's current directory. Standard output and standard error are the page's console.
#include "platform/browser/built_in_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/system.h"

namespace platform {

namespace {

using browser::EmbeddedFile;
using browser::kEmbeddedFiles;

constexpr int kOpenFiles = 8;       // files open at one time
constexpr Stream kFirstHandle = 3;  // the standard streams come before

struct OpenFile {
  const EmbeddedFile* File = nullptr;  // nullptr: the handle is free
  std::size_t Position = 0;
};

OpenFile Open[kOpenFiles];  // the open files, by handle from kFirstHandle on

const EmbeddedFile* Find(const std::string& path) {
  const std::string absolute = path.starts_with('/') ? path : "/" + path;
  for (const EmbeddedFile* file = kEmbeddedFiles; file->Path != nullptr; ++file) {
    if (absolute == file->Path) return file;
  }
  return nullptr;
}

OpenFile* OpenOf(Stream stream) {
  const int index = stream - kFirstHandle;
  if (index < 0 || index >= kOpenFiles || Open[index].File == nullptr) return nullptr;
  return &Open[index];
}

void Describe(const EmbeddedFile& file, StreamFacts& facts) {
  facts = {};
  facts.Regular = true;
  facts.Size = file.Size;
  facts.Inode = static_cast<std::uint64_t>(&file - kEmbeddedFiles) + 1;
}

}  // namespace

int OpenForReading(const std::string& path, Stream& stream) {
  stream = kNoStream;
  const EmbeddedFile* file = Find(path);
  if (file == nullptr) return ENOENT;
  for (int index = 0; index < kOpenFiles; ++index) {
    if (Open[index].File == nullptr) {
      Open[index] = {file, 0};
      stream = kFirstHandle + index;
      return 0;
    }
  }
  return EMFILE;
}

int DescribeStream(Stream stream, StreamFacts& facts) {
  const OpenFile* open = OpenOf(stream);
  if (open == nullptr) return EBADF;
  Describe(*open->File, facts);
  return 0;
}

int DescribePath(const std::string& path, StreamFacts& facts) {
  const EmbeddedFile* file = Find(path);
  if (file == nullptr) return ENOENT;
  Describe(*file, facts);
  return 0;
}

int ReadStream(Stream stream, void* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  OpenFile* open = OpenOf(stream);
  if (open == nullptr) return EBADF;
  got = std::min(capacity, open->File->Size - open->Position);
  std::memcpy(buffer, open->File->Bytes + open->Position, got);
  open->Position += got;
  return 0;
}

int WriteStream(Stream stream, const void* data, std::size_t length) {
  std::FILE* console = stream == kStandardOutput  ? stdout
                       : stream == kStandardError ? stderr
                                                  : nullptr;
  if (console == nullptr) return EBADF;
  const bool written = std::fwrite(data, 1, length, console) == length;
  std::fflush(console);
  return written ? 0 : EIO;
}

int CloseStream(Stream stream) {
  OpenFile* open = OpenOf(stream);
  if (open == nullptr) return EBADF;
  *open = {};
  return 0;
}

bool StreamIsTerminal(Stream) {
  return false;
}

std::string CurrentDirectory() {
  return "/";
}

}  // namespace platform
