#pragma once
#include <csignal>
#include <string>

#include "Options.h"
#include "SimModule.h"
#include "SimPty.h"

namespace sim {

// Answers requests on the pseudo-terminal until stop or swap becomes non-zero. Bytes that arrive while
// the line is at another rate than the module's are dropped unanswered; a reply goes out the
// reply delay after its request is complete, whole or a byte at a time (--trickle). With
// --noise the module answers nothing and sends bursts of noise instead. A pseudo-terminal
// carries no parity, so the module's parity is kept and reported but not checked.
// How it ended: asked to (stop or swap), the module pulled itself out at a write
// (--unplug-at-write), or the unit was swapped by its write (--swap-after-write).
enum class ServeEnd { Asked, PulledOut, SwappedByWrite };
ServeEnd Serve(SimPty& pty, SimModule& module, const Options& options,
           const volatile std::sig_atomic_t& stop, const volatile std::sig_atomic_t& swap);

// The jig without a module: for ms milliseconds and then until the file gate exists (when one is
// named), or until stop becomes non-zero, whatever reaches the line is read and dropped
// unanswered, up to what is there as the silence ends. A closed pseudo-terminal (the port taken
// away) only waits.
void Silence(SimPty& pty, int ms, const std::string& gate, const volatile std::sig_atomic_t& stop);

}  // namespace sim
