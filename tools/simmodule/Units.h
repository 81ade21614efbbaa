#pragma once
// The units that swaps bring into the simulated jig, one after the other: the first is the one of
// the command line; each next one has the next serial number (from --next-serials, else the last
// one's counted up) and the starting settings, as a fresh module from the factory.
#include <cstddef>
#include <string>

#include "Options.h"

namespace sim {

// The serial number after serial: its last run of digits counted up, keeping its width unless it
// overflows ("SN0000000009" -> "SN0000000010", "SN99" -> "SN100"); "2" appended when it ends in
// no digit.
std::string NextSerial(const std::string& serial);

class Units {
 public:
  explicit Units(const Options& options) : options_(options), current_(options.identity) {}

  const Identity& current() const { return current_; }
  // Moves to the next unit and returns it.
  const Identity& Next();
  // Whether the current unit refuses writes: all do with --refuse-writes, else those named by
  // --refuse-writes-of.
  bool Refuses() const;

 private:
  const Options& options_;
  Identity current_;
  size_t taken_ = 0;  // of options_.nextSerials
};

}  // namespace sim
