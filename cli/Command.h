#pragma once
// The tool's command line: what to do, on which ports, with which module type and line.
#include <string>
#include <utility>
#include <vector>

#include "link/ModuleLink.h"

namespace cli {

// Exit statuses. A run over several ports ends with the highest status of any port.
enum Status {
  kOk = 0,
  kModuleFailed = 1,  // no reply, a short reply, a write that did not verify, a port lost
  kBadInput = 2,      // a bad command line, value, profile or file: nothing was sent
  kPortFailed = 3,    // a port could not be opened: missing, busy, permission denied
  kNotWritten = 4,    // the report, the trace or the --save file could not be written whole
  kJournalFailed = 5,  // station: the journal could not be opened or written
};

enum class Verb { None, Ports, Info, Read, Search, Write, Station, Journal };

struct Command {
  Verb verb = Verb::None;
  bool help = false;
  bool version = false;
  std::vector<std::string> ports;  // --port values in order; "all" stands for every listed port
  std::string type;                // --type NAME
  std::string profile;             // --profile FILE
  std::string configDir;           // --config-dir DIR; empty: the window's folder
  modlink::Line line;              // 9600 8N1 changed by --baud, --parity, --data-bits, --stop-bits
  bool lineGiven = false;          // one of those was given: no search for the profile's sake
  std::vector<std::pair<std::string, std::string>> sets;  // --set KEY=VALUE, in order
  std::string from;                                       // --from FILE
  std::string save;                                       // --save FILE
  bool force = false;  // --force: --save replaces a symbolic link or a read-only file too
  bool json = false;
  bool again = false;  // station --again: accepted and without effect (a module is programmed
                       // whatever its serial number, unless --refuse-repeats)
  bool refuseRepeats = false;  // station --refuse-repeats: a serial number seen before fails
  bool watch = false;  // ports --watch: the ports that come and go, until interrupted
  bool fullWaits = false;  // --full-waits: the protocol's whole waits (--fast, the default, ends
                           // each exchange as soon as its reply is whole)
  std::string trace;  // --trace FILE; "-" for standard error; empty for none
  std::string language;  // --lang LANG; empty: the user's
  // The journal: --journal FILE|URL (station, journal); empty: the user's own.
  std::string journal;
  // journal: its filters (empty: any) and its output. The port's filter is the one --port.
  std::string serial;    // --serial SN
  std::string since;     // --since TIME, as given (ParseSince reads it)
  std::string result;    // --result R
  std::string station;   // --station NAME (station: its name, empty: the host's; journal: a filter)
  size_t last = 0;       // --last N; 0: every entry
  bool csv = false;      // --csv
};

// Reads the arguments that follow the program's name. Options may stand before or after the
// command and take their value as the next argument or after "="; the short ones (-p, -s, -j)
// as the next argument or right after the letter. Without --port, a command that needs a port
// takes defaultPort (the environment's TESMAR_PORT) when it is not empty. Returns false with a
// one-line message in the texts' language when the command line cannot be run; the values of
// --set are checked later, against the module type's profile.
bool ParseCommand(const std::vector<std::string>& args, const std::string& defaultPort,
                  Command& out, std::string& error);

// The text of --help: for one command (verb), or the whole tool's for Verb::None.
std::string Usage(Verb verb);
// How to call for that help, for a refusal: "tesmar-cli --help", "tesmar-cli write --help".
std::string HelpCall(Verb verb);

}  // namespace cli
