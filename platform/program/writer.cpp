// Writing behind the program on a thread of its own, one write at a time, where the system has
// threads (the web page's DUMPEX writes at once instead).
#include <condition_variable>
#include <mutex>

#include "platform/system.h"

namespace platform {

namespace {

// A write that the writer thread does for the program.
struct Job {
  Stream On = kNoStream;
  const void* Data = nullptr;
  std::size_t Length = 0;
  int Error = 0;  // 0 or errno, once done
};

// The thread that writes behind the program, one job at a time. Made at its first job and kept
// for the rest of the process, waiting for the next one; it is never destroyed, so that nothing
// it waits on goes away under it when the program ends.
struct Writer {
  std::mutex Lock;
  std::condition_variable Changed;
  Job Task;           // the job handed over, and its result once done
  bool Busy = false;  // Task is handed over and not yet done
};

Writer* TheWriter = nullptr;  // the writer thread, once made
bool WriteUnderWay = false;   // a write is handed over and its result not yet taken

void Serve(Writer* writer) {
  std::unique_lock<std::mutex> lock(writer->Lock);
  while (true) {
    writer->Changed.wait(lock, [writer] { return writer->Busy; });
    Job job = writer->Task;
    lock.unlock();
    job.Error = WriteStream(job.On, job.Data, job.Length);
    lock.lock();
    writer->Task = job;
    writer->Busy = false;
    writer->Changed.notify_all();
  }
}

Writer* StartWriter() {
  auto* writer = new Writer;
  StartQuietThread([writer] { Serve(writer); });
  return writer;
}

}  // namespace

int WriteStreamBehind(Stream stream, const void* data, std::size_t length) {
  if (const int error = FinishWritingBehind()) return error;
  WriteUnderWay = true;
  if (TheWriter == nullptr) TheWriter = StartWriter();
  const std::lock_guard<std::mutex> lock(TheWriter->Lock);
  TheWriter->Task = Job{stream, data, length, 0};
  TheWriter->Busy = true;
  TheWriter->Changed.notify_all();
  return 0;
}

int FinishWritingBehind() {
  if (!WriteUnderWay) return 0;
  WriteUnderWay = false;
  std::unique_lock<std::mutex> lock(TheWriter->Lock);
  TheWriter->Changed.wait(lock, [] { return !TheWriter->Busy; });
  return TheWriter->Task.Error;
}

}  // namespace platform
