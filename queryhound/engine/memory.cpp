/*
 * Turns a failed allocation into a report and a process exit through the new-handler, or into
 * std::bad_alloc on a thread inside a tolerating scope. The reserve is freed before reporting so
 * the report itself can still allocate.
 */
#include "queryhound/engine/memory.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace queryhound {

namespace {

// A per-thread count rather than a flag, so nested scopes work and other threads keep the exiting
// behaviour.
thread_local int tolerating = 0;
std::atomic<OutOfMemoryReport> report_fn{nullptr};
char* reserve = nullptr;

void Handler() { OnAllocationFailure(); }

}  // namespace

void InstallOutOfMemoryHandler(OutOfMemoryReport report) {
  report_fn = report;
  if (reserve == nullptr) reserve = static_cast<char*>(std::malloc(kOutOfMemoryReserve));
  std::set_new_handler(Handler);
}

void OnAllocationFailure() {
  if (tolerating > 0) throw std::bad_alloc();
  std::free(reserve);
  reserve = nullptr;
  if (OutOfMemoryReport report = report_fn.load()) {
    report(kOutOfMemoryText);
  } else {
    // No report installed: the text still reaches the user.
    (void)!::write(STDERR_FILENO, kOutOfMemoryText, std::strlen(kOutOfMemoryText));
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // _Exit runs no destructors or atexit handlers, hence the explicit flushes above.
  std::_Exit(kOutOfMemoryExit);
}

TolerateAllocationFailure::TolerateAllocationFailure() { ++tolerating; }
TolerateAllocationFailure::~TolerateAllocationFailure() { --tolerating; }

}  // namespace queryhound
