// The file operations built on the system's file layer, the same for every system, and the
// installed data folder.
#include "platform/platform.h"

namespace platform {

#ifndef ORDTOUR_DATA_DIR
#define ORDTOUR_DATA_DIR "/usr/local/share/ordtour/"
#endif

bool FileExists(const std::string& path) {
  StreamFacts facts;
  return DescribePath(path, facts) == 0 && !facts.Directory;
}

int ReadExactly(Stream stream, void* buffer, std::size_t count) {
  auto* at = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    std::size_t got = 0;
    if (const int error = ReadStream(stream, at, count, got)) return error;
    if (got == 0) return EIO;  // the end of the file before count bytes
    at += got;
    count -= got;
  }
  return 0;
}

std::string InstalledDataDirectory() {
  return AsFolderPrefix(ORDTOUR_DATA_DIR);
}

}  // namespace platform
