// What the POSIX system has in the web page's DUMPEX, whose library is emscripten's, in place of
// Linux's extras and the writer thread: no threads (a write behind is done at once), no terminal
// (the page shows a progress bar of its own), no ACL or extended attributes, no room claimed or
// write-back begun ahead.
#include "platform/posix/posix.h"
#include "platform/system.h"

namespace platform {

namespace {

int WrittenAtOnce = 0;  // the result of the last write handed over

}  // namespace

int WriteStreamBehind(Stream stream, const void* data, std::size_t length) {
  const int before = WrittenAtOnce;
  WrittenAtOnce = before == 0 ? WriteStream(stream, data, length) : before;
  return before;
}

int FinishWritingBehind() {
  const int result = WrittenAtOnce;
  WrittenAtOnce = 0;
  return result;
}

bool StandardErrorShowsStatus() {
  return false;
}

std::size_t TerminalColumns(Stream) {
  return 0;
}

bool InTerminalForeground(Stream) {
  return true;
}

namespace posix {

int CopyPermissionsAndAttributes(const char*, int, int) {
  return 0;
}

int ClaimRoom(int, long long) {
  return 0;
}

void StartWriteBack(int, long long, long long) {}

}  // namespace posix

}  // namespace platform
