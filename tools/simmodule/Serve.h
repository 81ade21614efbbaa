#pragma once
#include <csignal>

#include "Options.h"
#include "SimModule.h"
#include "SimPty.h"

namespace sim {

// Answers requests on the pseudo-terminal until stop or swap becomes non-zero. Bytes that arrive while
// the line is at another rate than the module's are dropped unanswered; a reply goes out the
// reply delay after its request is complete, whole or a byte at a time (--trickle). With
// --noise the module answers nothing and sends bursts of noise instead. A pseudo-terminal
// carries no parity, so the module's parity is kept and reported but not checked.
// True when the unit was swapped by its write (--swap-after-write).
bool Serve(SimPty& pty, SimModule& module, const Options& options,
           const volatile std::sig_atomic_t& stop, const volatile std::sig_atomic_t& swap);

// The jig without a module: for ms milliseconds, or until stop becomes non-zero, whatever reaches
// the line is read and dropped unanswered. A closed pseudo-terminal (the port taken away) only
// waits.
void Silence(SimPty& pty, int ms, const volatile std::sig_atomic_t& stop);

}  // namespace sim
