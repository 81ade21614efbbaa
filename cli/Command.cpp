/*
 * Turns the tool's arguments into a Command, refuses options that do not suit its verb, and builds
 * each verb's usage text. ParseCommand walks the arguments once: short options become their long
 * names through ExpandShort, flags are set by TakeFlag, options with values go through TakeValue
 * (and through TakeLine for the serial line), and the first bare word picks the verb. The long
 * name of each option given is kept in order, so that CheckCombination and MisplacedOption can
 * name an option that does not belong. A refusal is one message from res/Texts in error, and out
 * is left as it was.
 */
#include "cli/Command.h"

#include <optional>

#include "cli/Changes.h"
#include "link/Line.h"
#include "res/Texts.h"

namespace cli {
namespace {

using text::Id;

// ParseCommand matches the first bare word against name; Usage and HelpCall look a row up by its
// verb.
struct VerbName {
  const char* name;
  Verb verb;
  Id help;  // the head of its --help
};
constexpr VerbName kVerbs[] = {{"ports", Verb::Ports, Id::CliHelpPorts},
                               {"info", Verb::Info, Id::CliHelpInfo},
                               {"read", Verb::Read, Id::CliHelpRead},
                               {"search", Verb::Search, Id::CliHelpSearch},
                               {"write", Verb::Write, Id::CliHelpWrite},
                               {"station", Verb::Station, Id::CliHelpStation},
                               {"journal", Verb::Journal, Id::CliHelpJournal}};

// The short options and the long ones they stand for.
struct ShortOption {
  char letter;
  const char* name;
};
// A letter followed by more text, as in "-pCOM3", takes that text as its value only when the long
// option takes one.
constexpr ShortOption kShortOptions[] = {{'p', "--port"}, {'s', "--set"}, {'j', "--json"},
                                         {'h', "--help"}, {'V', "--version"}};

// Options whose value is kept as it stands.
struct TextOption {
  const char* name;
  // TakeValue assigns through c.*o.field, so a new text option needs only a row here; when an
  // option is given twice, the later value replaces the earlier.
  std::string Command::*field;
};
const TextOption kTextOptions[] = {{"--lang", &Command::language},
                                   {"--type", &Command::type},
                                   {"--profile", &Command::profile},
                                   {"--config-dir", &Command::configDir},
                                   {"--from", &Command::from},
                                   {"--save", &Command::save},
                                   {"--trace", &Command::trace},
                                   {"--journal", &Command::journal},
                                   {"--serial", &Command::serial},
                                   {"--since", &Command::since},
                                   {"--result", &Command::result},
                                   {"--station", &Command::station}};
// The journal command's own options: its filters and its output.
const char* const kJournalOptions[] = {"--serial", "--since", "--result", "--station", "--last",
                                       "--csv"};
// The options of the commands that work on modules, which the journal does not take.
const char* const kModuleOptions[] = {"--type",  "--profile",   "--config-dir", "--baud",
                                      "--parity", "--data-bits", "--stop-bits", "--trace",
                                      "--full-waits"};

// TakeValue sends to TakeLine any option with a value that is not a text option, --port, --last or
// --set; TakesValue lets through only these four, so they are all that reach it.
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
  // Both readings are made before branching; the final branch serves --parity, because the other
  // three line options are matched first.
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
  // For example "--data-bits 9" is refused with the name, the quoted "9" and the joined table of
  // data bits.
  error = text::F(Id::CliNotOneOf, {name, text::Quoted(value), accepted});
  return false;
}

// Applies one option that takes a value; false with a message when the value does not fit.
bool TakeValue(const std::string& name, const std::string& value, Command& c, std::string& error) {
  // Every option with a value refuses an empty one, which includes "--port=" and a value missing
  // at the end of the arguments (ParseCommand passes value_or("")).
  if (value.empty()) {
    error = text::F(Id::CliNeedsValue, {name});
    return false;
  }
  for (const TextOption& o : kTextOptions) {
    if (name != o.name) continue;
    c.*o.field = value;
    return true;
  }
  if (name == "--port") {
    // Each --port adds a port, so repeats add up, while every other option with a value keeps its
    // last value.
    c.ports.push_back(value);
    return true;
  }
  if (name == "--last") {
    int32_t n = 0;
    // Zero, negative and non-numeric counts are refused, so last is at least 1 once given.
    if (!ParseWholeInt(value, n) || n <= 0) {
      error = text::F(Id::CliBadLast, {value});
      return false;
    }
    c.last = static_cast<size_t>(n);
    return true;
  }
  if (name == "--set") {
    const size_t eq = value.find('=');
    // "=5" is refused for its empty key, but "a=" is kept as key "a" with an empty value; repeated
    // keys are all kept in order.
    if (eq == std::string::npos || eq == 0) {
      error = text::F(Id::CliSetNeedsKeyValue, {text::Quoted(value)});
      return false;
    }
    c.sets.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    return true;
  }
  // lineGiven is set before the value is checked; a refused value ends the parse, so such a
  // Command is never handed out.
  c.lineGiven = true;
  return TakeLine(name, value, c.line, error);
}

// Decides whether a long option takes a value, and so also which unknown long names are refused
// and whether a short option may have text after its letter.
bool TakesValue(const std::string& name) {
  if (name == "--port" || name == "--set" || name == "--last") return true;
  for (const TextOption& o : kTextOptions)
    if (name == o.name) return true;
  for (const char* o : kLineOptions)
    if (name == o) return true;
  return false;
}

// The verbs that work on modules and so need a port.
bool ModuleVerb(Verb verb) {
  return verb != Verb::None && verb != Verb::Ports && verb != Verb::Journal;
}
// The commands that write settings to modules.
bool Writes(Verb verb) { return verb == Verb::Write || verb == Verb::Station; }

// The first option given that only the station takes, if any.
const char* StationOption(const Command& c) {
  // When both are given, --again is the one named in the refusal.
  if (c.again) return "--again";
  if (c.refuseRepeats) return "--refuse-repeats";
  return nullptr;
}

// The journal command's options given to another command, or the module commands' options given
// to the journal command; empty when there is none.
std::string MisplacedOption(const Command& c, const std::vector<std::string>& given) {
  for (const std::string& name : given) {
    bool journalOnly = false;
    // True when the name is one of kJournalOptions.
    for (const char* o : kJournalOptions) journalOnly = journalOnly || name == o;
    // --station names the station, and filters the journal.
    if (journalOnly && c.verb != Verb::Journal && !(name == "--station" && c.verb == Verb::Station))
      return text::F(Id::CliJournalOnly, {name});
    // --journal is taken only by journal and station.
    if (name == "--journal" && c.verb != Verb::Journal && c.verb != Verb::Station)
      return text::T(Id::CliJournalWhere);
    if (c.verb != Verb::Journal) continue;
    for (const char* o : kModuleOptions)
      if (name == o) return text::F(Id::CliJournalNotForJournal, {name});
  }
  return {};
}

// Whether the options suit the command.
bool CheckCombination(const Command& c, const std::vector<std::string>& given, std::string& error) {
  // The checks run in a fixed order and only the first that fails is told: "write" with neither
  // --set nor --from gives CliNothingToWrite. Misplaced options are looked for only when none of
  // these fails.
  if (c.verb == Verb::None) {
    error = text::T(Id::CliNoCommand);
  } else if (!c.type.empty() && !c.profile.empty()) {
    error = text::T(Id::CliTypeOrProfile);
  } else if (c.verb == Verb::Ports && !c.ports.empty()) {
    error = text::T(Id::CliPortsTakesNoPort);
  } else if (c.watch && c.verb != Verb::Ports) {
    error = text::T(Id::CliWatchBelongsToPorts);
  } else if (ModuleVerb(c.verb) && c.ports.empty()) {
    error = text::T(Id::CliNoPort);
  } else if (!Writes(c.verb) && (!c.sets.empty() || !c.from.empty())) {
    error = text::T(Id::CliSetBelongsToWrite);
  } else if (Writes(c.verb) && c.sets.empty() && c.from.empty()) {
    error = text::T(Id::CliNothingToWrite);
  } else if (c.verb != Verb::Station && StationOption(c) != nullptr) {
    error = text::F(Id::CliBelongsToStation, {StationOption(c)});
  } else if (!c.save.empty() && (Writes(c.verb) || c.verb == Verb::Ports || c.verb == Verb::Journal)) {
    error = text::T(Id::CliSaveBelongsToRead);
  } else if (c.force && c.save.empty()) {
    error = text::T(Id::CliForceBelongsToSave);
  } else if (c.verb == Verb::Journal && c.ports.size() > 1) {
    error = text::T(Id::CliJournalOnePort);
  } else if (c.json && c.csv) {
    error = text::T(Id::CliJsonOrCsv);
  }
  if (error.empty()) error = MisplacedOption(c, given);
  return error.empty();
}

// An option without a value; false for none of them.
bool TakeFlag(const std::string& arg, Command& c) {
  if (arg == "--help") {
    c.help = true;
  } else if (arg == "--version") {
    c.version = true;
  } else if (arg == "--json") {
    c.json = true;
  } else if (arg == "--watch") {
    c.watch = true;
  } else if (arg == "--fast") {
    // --fast and --full-waits set the same field, so the later of the two in the arguments wins.
    c.fullWaits = false;
  } else if (arg == "--full-waits") {
    c.fullWaits = true;
  } else if (arg == "--again") {
    c.again = true;
  } else if (arg == "--refuse-repeats") {
    c.refuseRepeats = true;
  } else if (arg == "--force") {
    c.force = true;
  } else if (arg == "--csv") {
    c.csv = true;
  } else {
    return false;
  }
  return true;
}

// "-p COM3", "-pCOM3", "-j": the long option of a short one, and its value when it takes one.
// False for an argument that is no short option.
bool ExpandShort(const std::string& arg, std::string& name, std::optional<std::string>& value) {
  // "--x" and a lone "-" are no short options.
  if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-') return false;
  for (const ShortOption& o : kShortOptions) {
    if (arg[1] != o.letter) continue;
    name = o.name;
    if (arg.size() > 2) value = arg.substr(2);
    // "-jx" gives false, since --json takes no value; ParseCommand then refuses it as an unknown
    // option.
    return TakesValue(name) || arg.size() == 2;
  }
  return false;
}

}  // namespace

bool ParseCommand(const std::vector<std::string>& args, const std::string& defaultPort,
                  Command& out, std::string& error) {
  // Filled in a local Command so that out changes only when the whole parse succeeds.
  Command c;
  error.clear();
  std::vector<std::string> given;  // the long names of the options given
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name;
    std::optional<std::string> value;
    if (ExpandShort(arg, name, value)) {
      given.push_back(name);
      // A short flag is applied under its long name.
      if (!TakesValue(name)) {
        TakeFlag(name, c);
        continue;
      }
      // "-p COM3" takes the next argument even when it begins with '-', unlike a long option; with
      // none left the value stays empty and is refused.
      if (!value && i + 1 < args.size()) value = args[++i];
    } else if (TakeFlag(arg, c)) {
      given.push_back(arg);
      continue;
    } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      const size_t eq = arg.find('=');
      name = arg.substr(0, eq);
      if (!TakesValue(name)) {
        error = text::F(Id::CliUnknownOption, {text::Quoted(name)});
        return false;
      }
      given.push_back(name);
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < args.size() && args[i + 1].compare(0, 2, "--") != 0) {
        value = args[++i];  // no value begins with "--": that is the next option
      }
    } else if (!arg.empty() && arg[0] == '-') {
      error = text::F(Id::CliUnknownOption, {text::Quoted(arg)});
      return false;
    } else if (c.verb == Verb::None) {
      // No break is needed: the verb names are distinct, so at most one row matches.
      for (const VerbName& v : kVerbs)
        if (arg == v.name) c.verb = v.verb;
      if (c.verb == Verb::None) {
        error = text::F(Id::CliUnknownCommand, {text::Quoted(arg)});
        return false;
      }
      continue;
    } else {
      error = text::F(Id::CliUnexpectedArgument, {text::Quoted(arg)});
      return false;
    }
    if (!TakeValue(name, value.value_or(""), c, error)) return false;
  }
  // The default port is added only when no --port was given and the verb needs a port, and before
  // the checks, so that CliNoPort is not raised.
  if (ModuleVerb(c.verb) && c.ports.empty() && !defaultPort.empty())
    c.ports.push_back(defaultPort);
  // --help and --version skip the checks, so "write --help" is accepted without --set and a bare
  // "--help" without a verb.
  if (!c.help && !c.version && !CheckCombination(c, given, error)) return false;
  out = std::move(c);
  return true;
}

// The head comes from the verb's row, or CliUsage for Verb::None, the general help that lists
// every section.
std::string Usage(Verb verb) {
  Id head = Id::CliUsage;
  for (const VerbName& v : kVerbs)
    if (v.verb == verb) head = v.help;
  std::string usage = text::T(head);
  usage += std::string("\n") + text::T(Id::CliOptionsHeading);
  // The journal gets its own options and exit statuses instead of the module sections.
  if (verb == Verb::Journal) {
    // Its own options and exit statuses: it works on no module.
    return usage + text::T(Id::CliOptionsJournal) + text::T(Id::CliOptionsEnd) + "\n" +
           text::T(Id::CliJournalExitStatus);
  }
  // Ports works on no module, so it gets no module options.
  if (verb != Verb::Ports) usage += text::T(Id::CliOptionsModule);
  usage += text::T(Id::CliOptionJson);
  if (verb == Verb::None || Writes(verb)) usage += text::T(Id::CliOptionsWrite);
  if (verb == Verb::None || verb == Verb::Station) usage += text::T(Id::CliOptionsStation);
  if (verb == Verb::None || verb == Verb::Info || verb == Verb::Read || verb == Verb::Search)
    usage += text::T(Id::CliOptionsSave);
  if (verb == Verb::None) usage += text::T(Id::CliOptionsJournal);
  usage += text::T(Id::CliOptionsEnd);
  return usage + "\n" + text::T(Id::CliExitStatus);
}

// The command to type for help, for example Verb::Read gives "tesmar-cli read --help" and
// Verb::None gives "tesmar-cli --help".
std::string HelpCall(Verb verb) {
  for (const VerbName& v : kVerbs)
    if (v.verb == verb) return std::string("tesmar-cli ") + v.name + " --help";
  return "tesmar-cli --help";
}

}  // namespace cli
