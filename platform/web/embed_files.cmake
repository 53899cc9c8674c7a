# Writes the C++ table of the files built into a web page's program (built_in_files.h).
#   cmake -DFILES="file@/path;..." -DOUT=files.cpp -P embed_files.cmake
set(arrays "")
set(entries "")
set(index 0)
foreach(item IN LISTS FILES)
  string(FIND "${item}" "@" at REVERSE)
  string(SUBSTRING "${item}" 0 ${at} file)
  math(EXPR after "${at} + 1")
  string(SUBSTRING "${item}" ${after} -1 path)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const std::uint8_t kFile${index}[] = {${bytes}0};  // and a 0 for an empty file\n")
  string(APPEND entries "    {\"${path}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.new "// Written by embed_files.cmake.
#include \"platform/browser/built_in_files.h\"

namespace platform::browser {

namespace {

${arrays}
}  // namespace

const EmbeddedFile kEmbeddedFiles[] = {
${entries}    {nullptr, nullptr, 0},
};

}  // namespace platform::browser
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
