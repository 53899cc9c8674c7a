// The end of a conversion's output, the same on every system: the last write behind waited for,
// and a failed one failing the commit, before the system puts the output in its place.
#include "platform/system.h"

namespace platform {

int CommitOutputStream(bool& damaged) {
  damaged = false;
  if (!OutputOpen()) return 0;
  if (const int error = FinishWritingBehind()) {
    DiscardOutputStream();
    return error;
  }
  const int error = PutOutputInPlace(damaged);
  CloseOutputFiles();
  return error;
}

void DiscardOutputStream() {
  FinishWritingBehind();
  CloseOutputFiles();
}

}  // namespace platform
