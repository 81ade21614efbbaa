#pragma once
// The command-line tool as a function of its arguments and of what it takes from the system,
// so that tests can run it in-process on doubles.
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/QueuedWriter.h"
#include "link/Clock.h"
#include "link/PortList.h"
#include "link/PortWatch.h"
#include "link/SerialLibrary.h"
#include "res/Texts.h"

namespace cli {

struct System {
  PortEnumerator* ports = nullptr;  // the machine's port list, as the window lists it
  // Makes the serial library that opens the ports of a run; it finds them through runPorts.
  std::function<std::unique_ptr<SerialLibrary>(const PortEnumerator& runPorts)> makeSerial;
  Clock* clock = nullptr;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  // Writes to what out stands for, bypassing the stream (platform::StdoutWriter), and tells such
  // writes that the run is ending, so that a reader that takes nothing is not waited for ever;
  // empty: out is written. The station's records go this way from a thread of their own.
  std::function<bool(std::string_view text, std::string& reason)> writeOut;
  std::function<void()> writeOutFinishing;
  // How much of the station's records, and of a trace, may wait for its reader (QueuedWriter).
  size_t queueRoomBytes = QueuedWriter::kRoomBytes;
  bool errIsTerminal = false;  // progress lines go to err only then
  bool outIsTerminal = false;  // the station's tally is drawn only when both are the terminal
  std::string hostName;        // the station's name unless --station gives one
  // Makes the watch on the machine's ports, for ports --watch (SystemPortWatch).
  std::function<std::unique_ptr<PortWatch>()> makePortWatch;
  // True once the user asked the program to stop (an interrupt signal).
  std::function<bool()> interrupted;
  // The ports of a run are waited for on one event loop (the system's serial library and clock on
  // Linux); false: a thread for each port. wakeOnInterrupt hands the loop's wake descriptor to
  // the interrupt signal's handler (-1 when the loop ends).
  bool oneLoop = false;
  std::function<void(int)> wakeOnInterrupt;
  // The language of the messages unless --lang says otherwise: the user's (main takes it from the
  // locale, English for the C locale).
  text::Lang language = text::Lang::En;
  // The port of a command without --port: the environment's TESMAR_PORT; empty for none.
  std::string defaultPort;
};

// Runs the tool with the arguments that follow the program's name and returns the exit status
// (cli::Status). Refusals are one line on err; results go to out, every write of it checked: a
// failure is told on err and gives kNotWritten, whatever happened to the modules. It sets the
// language of the process's texts (res/Texts.h) to the run's.
int Run(const std::vector<std::string>& args, const System& system);

}  // namespace cli
