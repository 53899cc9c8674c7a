// A thread of the program's own with the ending signals blocked in it.
#include <pthread.h>

#include <thread>

#include "platform/posix/posix.h"
#include "platform/system.h"

namespace platform {

void StartQuietThread(std::function<void()> run) {
  // The new thread takes the signal mask of the thread that makes it. It keeps SIGPIPE, which
  // its own write to a pipe whose reader has gone raises in the thread itself.
  sigset_t set = posix::EndingSignals();
  sigdelset(&set, SIGPIPE);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &set, &before);
  std::thread(std::move(run)).detach();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace platform
