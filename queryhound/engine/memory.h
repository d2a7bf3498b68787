// Running out of memory.
//
// An allocation that fails ends queryhound with the message box "Out of
// memory Error\n" (caption "Error") and exit status 1, wherever it fails:
// the handler is the C++ new-handler, so it also catches allocations in
// code that may not throw (a loop callback, a destructor). Only the
// receive buffer of a fetch slot may fail and go on ("Out of Memory" on
// its status line, a retry at the next step); it grows inside a
// TolerateAllocationFailure scope, where the handler throws
// std::bad_alloc instead.
//
// A small reserve is held from the start and given back first, so that
// the message itself can still be shown.
//
//   InstallOutOfMemoryHandler([](const char* text) { std::fputs(text, stderr); });
//   { TolerateAllocationFailure scope; buffer.resize(n); }  // may throw bad_alloc
#pragma once

#include <cstddef>

namespace queryhound {

inline constexpr const char* kOutOfMemoryText = "Out of memory Error\n";
inline constexpr const char* kOutOfMemoryCaption = "Error";
inline constexpr int kOutOfMemoryExit = 1;
// Enough for the message box or a line on stderr after memory ran out.
inline constexpr std::size_t kOutOfMemoryReserve = 64 * 1024;

// Shows kOutOfMemoryText; called once, after the reserve was released.
using OutOfMemoryReport = void (*)(const char* text);

// Holds the reserve and installs the handler: on a failed allocation it
// gives the reserve back, calls `report`, flushes stdout and stderr and
// ends the process with kOutOfMemoryExit. Returns nothing; installing it
// again replaces the report.
void InstallOutOfMemoryHandler(OutOfMemoryReport report);

// What the handler does now: ends the program, or (inside a tolerating
// scope of this thread) throws std::bad_alloc. Tests call it to see the
// reaction without exhausting memory.
void OnAllocationFailure();

// While one lives on a thread, a failed allocation of that thread throws
// std::bad_alloc to the caller instead of ending the program.
class TolerateAllocationFailure {
 public:
  TolerateAllocationFailure();
  ~TolerateAllocationFailure();
  TolerateAllocationFailure(const TolerateAllocationFailure&) = delete;
  TolerateAllocationFailure& operator=(const TolerateAllocationFailure&) = delete;
};

}  // namespace queryhound
