#pragma once
// The simulated module's command line.
#include <string>
#include <vector>

#include "SimModule.h"

namespace sim {

// The serial rates of the rate indexes 0..5.
constexpr int kRates[kRateCount] = {1200, 2400, 4800, 9600, 19200, 38400};

struct Options {
  std::string profilePath;
  std::string linksDir;           // the port list's folder unless given
  std::string name = "simmodule";
  int delayMs = 50;               // from a complete request to the reply
  int trickleMs = 0;              // a reply goes out one byte every trickleMs (0: all at once)
  bool lineTime = false;          // a reply's bytes take their time on the line at the rate
  int burstMs = 0;                // a reply arrives in bursts this far apart, as a USB adapter
                                  // passes bytes on (0: as they come)
  bool echo = true;               // a settings reply starts with the request's header
  int noiseMs = 0;                // line noise every noiseMs, and no answers (0: none)
  bool refuseWrites = false;      // a write leaves the settings and is answered with them
  bool noiseTags = false;         // the noise holds bytes of every value, the tag among them
  int lateWriteMs = -1;           // a write is answered this late with the values sent, and
                                  // leaves the settings (-1: answered as any request)
  int twiceMs = -1;               // every reply goes out again this much later (-1: once)
  bool log = false;               // every frame in hex on stderr
  // A swap (SIGUSR2): the unit in the jig is taken out, and after swapGapMs of silence the next
  // one is in, with the next serial number and the starting settings. With swapUnplug the port
  // goes too (the link and the terminal) and comes back as a new terminal under the same name.
  // With swapGate the unit stays out, after the gap, until that file exists; the file is removed
  // as the next unit comes in, so that each swap waits for it anew.
  int swapGapMs = 2000;
  std::string swapGate;
  bool swapUnplug = false;
  bool unplugAtWrite = false;     // pulled out as a write reaches it, unanswered
  std::vector<std::string> nextSerials;    // the serial numbers of the units that come in turn
  std::vector<std::string> refuseSerials;  // units that refuse writes, by serial number
  int slowAfterWriteMs = 0;  // after a write, identify replies take this long (0: the delay)
  // A write's answer is followed at once, without a gap, by the next unit, which holds the
  // settings just written (a unit swapped between the write and the read-back).
  bool swapAfterWrite = false;
  Identity identity{"SIM-MODULE", "1.00", "SN0000000001"};
  Settings settings{3, 0, 0, 3, 0x01, 0xF4, 0, 7};  // 9600, None, address 0, 9600, +500 kHz, 0, 7
};

// Reads the arguments. Returns false with a message (the usage text for --help) when the
// program should stop; help tells whether that is because --help was asked for.
bool ParseOptions(int argc, char** argv, Options& options, std::string& message, bool& help);

}  // namespace sim
