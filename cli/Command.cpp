#include "cli/Command.h"

#include "cli/Changes.h"
#include "link/Line.h"

namespace cli {
namespace {

const char kUsage[] =
    "usage: tesmar-cli COMMAND [options]\n"
    "Configures UART radio modules on serial ports, one or many at once.\n"
    "\n"
    "Commands:\n"
    "  ports                 list the serial ports: COMn, device, stable by-id path, USB maker\n"
    "                        and product\n"
    "  info   --port P       the module's identity and settings\n"
    "  read   --port P       the module's settings\n"
    "  search --port P       find the module's serial rate and parity; print them with the\n"
    "                        identity\n"
    "  write  --port P --set KEY=VALUE ... [--from FILE]\n"
    "                        read the settings, change them, write, read back and compare\n"
    "\n"
    "Options:\n"
    "  --port P              COMn, a device path or a /dev/serial/by-id path; repeat it, or\n"
    "                        give 'all', to work on several modules at once\n"
    "  --type NAME           module type: the profile NAME.ini beside the type list\n"
    "  --profile FILE        a module profile file instead\n"
    "  --config-dir DIR      folder of Type.ini and the profiles (default: the window's)\n"
    "  --baud N              line: 1200 2400 4800 9600 19200 38400\n"
    "  --parity P            line: None, Even or Odd\n"
    "  --data-bits N         line: 5 to 8\n"
    "  --stop-bits N         line: 1 or 2\n"
    "                        (default 9600 8N1, or a search when the profile asks for one)\n"
    "  --set KEY=VALUE       baud, parity, address (0-255), air-rate, freq (MHz),\n"
    "                        channel (0-255), power (dBm, from the profile's list)\n"
    "  --from FILE           the module settings of a saved settings file (Tesmar.ini)\n"
    "  --json                one JSON object per port, one per line\n"
    "  --trace FILE          every frame in hex with a time stamp; '-' for standard error\n"
    "  --lang LANG           the messages' language: en or zh_CN (default: the locale's;\n"
    "                        English for the C locale); JSON stays the same in every language\n"
    "  --full-waits          give every exchange the protocol's whole waits, for a module\n"
    "                        that needs them (by default an exchange ends as soon as its reply\n"
    "                        is whole; --fast says so explicitly)\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 every port succeeded; 1 a module did not answer, answered short or did\n"
    "not verify a write; 2 a bad command line or value, nothing sent; 3 a port could not be\n"
    "opened.\n";

struct VerbName {
  const char* name;
  Verb verb;
};
constexpr VerbName kVerbs[] = {{"ports", Verb::Ports},   {"info", Verb::Info},
                               {"read", Verb::Read},     {"search", Verb::Search},
                               {"write", Verb::Write}};

// Options whose value is kept as it stands.
struct TextOption {
  const char* name;
  std::string Command::*field;
};
const TextOption kTextOptions[] = {{"--lang", &Command::language},
                                   {"--type", &Command::type},
                                   {"--profile", &Command::profile},
                                   {"--config-dir", &Command::configDir},
                                   {"--from", &Command::from},
                                   {"--trace", &Command::trace}};

const char* const kLineOptions[] = {"--baud", "--parity", "--data-bits", "--stop-bits"};

template <size_t N>
std::string Joined(const int32_t (&values)[N]) {
  std::string text;
  for (int32_t v : values) text += (text.empty() ? "" : ", ") + std::to_string(v);
  return text;
}

// One of kLineOptions; false with a message for a value outside the line's tables.
bool TakeLine(const std::string& name, const std::string& value, modlink::Line& line,
              std::string& error) {
  int32_t n = 0;
  const bool number = ParseWholeInt(value, n);
  const int parity = modlink::ParityIndex(value);
  std::string accepted;
  if (name == "--baud") {
    if (number && modlink::RateIndex(n) >= 0) {
      line.baud = n;
      return true;
    }
    accepted = Joined(modlink::kRates);
  } else if (name == "--data-bits") {
    if (number && modlink::DataBitsIndex(n) >= 0) {
      line.dataBits = n;
      return true;
    }
    accepted = Joined(modlink::kDataBits);
  } else if (name == "--stop-bits") {
    if (number && modlink::StopBitsIndex(n) >= 0) {
      line.stopBits = n;
      return true;
    }
    accepted = Joined(modlink::kStopBits);
  } else {
    if (parity >= 0) {
      line.parity = parity;
      return true;
    }
    accepted = "None, Even, Odd";
  }
  error = name + " " + value + ": not one of " + accepted;
  return false;
}

// Applies one option that takes a value; false with a message when the value does not fit.
bool TakeValue(const std::string& name, const std::string& value, Command& c, std::string& error) {
  if (value.empty()) {
    error = name + " needs a value";
    return false;
  }
  for (const TextOption& o : kTextOptions) {
    if (name != o.name) continue;
    c.*o.field = value;
    return true;
  }
  if (name == "--port") {
    c.ports.push_back(value);
    return true;
  }
  if (name == "--set") {
    const size_t eq = value.find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "--set " + value + ": give KEY=VALUE";
      return false;
    }
    c.sets.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    return true;
  }
  c.lineGiven = true;
  return TakeLine(name, value, c.line, error);
}

bool TakesValue(const std::string& name) {
  if (name == "--port" || name == "--set") return true;
  for (const TextOption& o : kTextOptions)
    if (name == o.name) return true;
  for (const char* o : kLineOptions)
    if (name == o) return true;
  return false;
}

// Whether the options suit the command.
bool CheckCombination(const Command& c, std::string& error) {
  if (c.verb == Verb::None) {
    error = "no command given (ports, info, read, search or write)";
    return false;
  }
  if (!c.type.empty() && !c.profile.empty()) {
    error = "give --type or --profile, not both";
    return false;
  }
  if (c.verb == Verb::Ports) {
    if (!c.ports.empty()) error = "ports takes no --port";
  } else if (c.ports.empty()) {
    error = "no --port given";
  }
  if (c.verb != Verb::Write && (!c.sets.empty() || !c.from.empty())) {
    error = "--set and --from belong to write";
  }
  if (c.verb == Verb::Write && c.sets.empty() && c.from.empty()) {
    error = "nothing to write: give --set KEY=VALUE or --from FILE";
  }
  return error.empty();
}

}  // namespace

bool ParseCommand(const std::vector<std::string>& args, Command& out, std::string& error) {
  Command c;
  error.clear();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      c.help = true;
    } else if (arg == "--version" || arg == "-V") {
      c.version = true;
    } else if (arg == "--json") {
      c.json = true;
    } else if (arg == "--fast") {
      c.fullWaits = false;
    } else if (arg == "--full-waits") {
      c.fullWaits = true;
    } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      const size_t eq = arg.find('=');
      const std::string name = arg.substr(0, eq);
      if (!TakesValue(name)) {
        error = "unknown option " + name;
        return false;
      }
      std::string value;
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < args.size() && args[i + 1].compare(0, 2, "--") != 0) {
        value = args[++i];  // no value begins with "--": that is the next option
      }
      if (!TakeValue(name, value, c, error)) return false;
    } else if (!arg.empty() && arg[0] == '-') {
      error = "unknown option " + arg;
      return false;
    } else if (c.verb == Verb::None) {
      for (const VerbName& v : kVerbs)
        if (arg == v.name) c.verb = v.verb;
      if (c.verb == Verb::None) {
        error = "unknown command " + arg + " (ports, info, read, search or write)";
        return false;
      }
    } else {
      error = "unexpected argument " + arg;
      return false;
    }
  }
  if (!c.help && !c.version && !CheckCombination(c, error)) return false;
  out = std::move(c);
  return true;
}

const char* Usage() { return kUsage; }

}  // namespace cli
