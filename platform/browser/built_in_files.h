// The files built into a web page's program. The page's program has no file system: its
// file layer (built_in_files.cpp) serves them from this table, which the build writes from the
// files given to add_web_page (embed_files.cmake).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::browser {

struct EmbeddedFile {
  const char* Path;  // absolute, such as "/ordtour/TAVO.065"
  const std::uint8_t* Bytes;
  std::size_t Size;
};

// The program's files, ended by an entry with a null path.
extern const EmbeddedFile kEmbeddedFiles[];

}  // namespace platform::browser
