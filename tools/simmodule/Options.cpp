/*
 * Turns the simulated module's command line into an Options value. ParseOptions walks the
 * arguments once: bare flags set booleans, any other argument starting with "--" hands the
 * argument after it to TakeValue, and the single argument without that prefix becomes the profile
 * path. TakeValue sends each key to a text field, a serial list, a bounded millisecond count or a
 * byte of o.settings, checking ranges through ToNumber. Identity texts and serial lists are
 * converted from UTF-8 to code page 936 on the way in. Every refusal returns false with a message
 * that ends in the usage text.
 */
#include "Options.h"

#include <cstdlib>
#include <cstring>

#include "config/Gbk.h"

namespace sim {

namespace {

// Printed alone for --help or -h, and after the reason for every other refusal.
const char kUsage[] =
    "usage: tesmar-simmodule [options] PROFILE.ini\n"
    "A simulated radio module on a pseudo-terminal, published in the program's port list.\n"
    "  --name NAME        name of the link in the ports folder (default simmodule)\n"
    "  --links-dir DIR    ports folder (default $XDG_RUNTIME_DIR/tesmar-ports)\n"
    "  --rate BAUD        module serial rate: 1200 2400 4800 9600 19200 38400 (default 9600)\n"
    "  --parity P         None, Even or Odd (default None)\n"
    "  --model TEXT       model text, sent in code page 936 (default SIM-MODULE)\n"
    "  --version TEXT     version text (default 1.00)\n"
    "  --serial TEXT      serial number text (default SN0000000001)\n"
    "  --address N        module address 0..255 (default 0)\n"
    "  --air-rate BAUD    radio data rate, one of the serial rates (default 9600)\n"
    "  --freq-count N     carrier frequency, kHz above the profile's FreqStart (default 500)\n"
    "  --channel N        channel number 0..255 (default 0)\n"
    "  --power-index N    transmit power index 0..7 (default 7)\n"
    "  --delay MS         reply delay in milliseconds (default 50)\n"
    "  --trickle MS       send each reply one byte every MS milliseconds (default 0: at once)\n"
    "  --line-time        send each reply at the pace of the line's rate (a pseudo-terminal\n"
    "                     passes bytes at once, whatever the rate)\n"
    "  --burst MS         send what is ready in bursts MS milliseconds apart, as a USB-serial\n"
    "                     adapter passes bytes on (16 is common)\n"
    "  --no-echo          settings replies start with the tag, without the header's echo\n"
    "  --noise MS         a module forwarding radio traffic, or a noisy line: a burst of\n"
    "                     bytes every MS milliseconds that never holds a settings record, and\n"
    "                     no answer to any request\n"
    "  --noise-tags       the noise holds bytes of every value, the settings tag among them\n"
    "                     (with --noise 1: a flood that never goes quiet)\n"
    "  --refuse-writes    keep the settings when a write comes, and answer it with them\n"
    "  --late-write MS    answer a write MS milliseconds after it with the values sent, and\n"
    "                     keep the settings; requests that come meanwhile are answered after\n"
    "                     it, in turn\n"
    "  --twice MS         send every reply twice, the copy MS milliseconds after it\n"
    "  --refuse-writes-of SERIAL[,SERIAL...]\n"
    "                     only the units of these serial numbers refuse writes\n"
    "  --swap-gap MS      a swapped unit's silence before the next one is in (default 2000)\n"
    "  --swap-gate FILE   after the swap gap, a swapped unit stays out until FILE exists;\n"
    "                     the file is removed as the next unit comes in\n"
    "  --swap-unplug      a swap takes the port away too: the link goes, and a new terminal\n"
    "                     is published under the same name when the next unit is in\n"
    "  --unplug-at-write  the module is pulled out as a write request reaches it: the line\n"
    "                     hangs up, the write unanswered, and the link goes (as SIGUSR1)\n"
    "  --next-serials SERIAL[,SERIAL...]\n"
    "                     serial numbers of the units that swaps bring in turn (default: the\n"
    "                     last one's number counted up)\n"
    "  --slow-after-write MS\n"
    "                     once a unit has been written, it answers identify requests after MS\n"
    "                     milliseconds (a unit busy saving its settings)\n"
    "  --swap-after-write right after answering a write the unit is swapped, without a gap,\n"
    "                     for the next one, which holds the settings just written\n"
    "  --log              log every frame in hex on stderr\n"
    "Signals: SIGUSR2 swaps the unit: it goes silent for the swap gap and comes back as the\n"
    "next unit, with the next serial number and the starting settings. SIGUSR1 unplugs the\n"
    "module (the line hangs up and the link goes away); SIGINT and SIGTERM do the same and end\n"
    "the program.\n";

// "A,B,C" as its items, each in code page 936; false for an empty item.
bool TakeList(const char* text, std::vector<std::string>& out) {
  // Earlier contents are dropped, so when the option is repeated only its last list counts.
  out.clear();
  std::string item;
  // The terminating '\0' is handled like a last comma, so "A,B" gives two items before the loop
  // returns.
  for (const char* c = text;; ++c) {
    if (*c != ',' && *c != '\0') {
      item += *c;
      continue;
    }
    // One empty item refuses the whole list: "", "A,,B" and the trailing comma of "A," all return
    // false.
    if (item.empty()) return false;
    out.push_back(Utf8ToGbk(item));
    item.clear();
    if (*c == '\0') return true;
  }
}

bool ToNumber(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  // errno is cleared first so that a range error from this strtol call is not confused with one
  // left by an earlier call.
  errno = 0;
  value = std::strtol(text, &end, 10);
  // end != text rejects an empty or non-numeric text, and *end == '\0' rejects trailing characters
  // such as "12ms". The bounds apply to the parsed value, so "-5" fails a low of 0.
  return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

// Gives the position of the baud in kRates, not the baud itself, because that position is what
// goes into the settings byte. A rate that is not listed, or text that is not a number, gives -1.
int RateIndex(const char* text) {
  long baud = 0;
  if (!ToNumber(text, 0, 1000000, baud)) return -1;
  for (int i = 0; i < kRateCount; ++i)
    if (kRates[i] == baud) return i;
  return -1;
}

int ParityIndex(const char* text) {
  // A name's position in this array is the value stored. The match is case-sensitive, so "none" is
  // refused.
  const char* names[kParityCount] = {"None", "Even", "Odd"};
  for (int i = 0; i < kParityCount; ++i)
    if (std::strcmp(text, names[i]) == 0) return i;
  return -1;
}

// Applies one option that takes a value; false when the value does not fit.
bool TakeValue(const std::string& key, const char* value, Options& o) {
  long n = 0;
  // Only these six keys take free text. For any other key, text stays null and the checks below
  // are tried in turn.
  std::string* text = key == "--name"        ? &o.name
                      : key == "--links-dir" ? &o.linksDir
                      : key == "--model"     ? &o.identity.model
                      : key == "--version"   ? &o.identity.version
                      : key == "--serial"    ? &o.identity.serialNumber
                      : key == "--swap-gate" ? &o.swapGate
                                             : nullptr;
  if (text != nullptr) {
    // The module speaks code page 936; the command line is UTF-8.
    const bool identity = key == "--model" || key == "--version" || key == "--serial";
    *text = identity ? Utf8ToGbk(value) : std::string(value);
    // The link's name must stand as a file name that the port list does not pass over.
    if (key == "--swap-gate") return !o.swapGate.empty();
    // For --name the value is refused when it is empty, starts with '.' or holds '/'. The
    // remaining text keys accept any value, even an empty one.
    return key != "--name" || (!o.name.empty() && o.name[0] != '.' &&
                               o.name.find('/') == std::string::npos);
  }
  // Both lists go through TakeList, so each serial number ends up in code page 936, the same as
  // --serial.
  if (key == "--next-serials") return TakeList(value, o.nextSerials);
  if (key == "--refuse-writes-of") return TakeList(value, o.refuseSerials);
  // Each entry names its field and its inclusive bounds. --noise, --burst and --slow-after-write
  // start at 1, so zero is refused for them, while the others accept it.
  const struct { const char* key; int* at; long low; long high; } times[] = {
      {"--delay", &o.delayMs, 0, 60000}, {"--trickle", &o.trickleMs, 0, 60000},
      {"--noise", &o.noiseMs, 1, 60000}, {"--burst", &o.burstMs, 1, 60000},
      {"--swap-gap", &o.swapGapMs, 0, 600000}, {"--slow-after-write", &o.slowAfterWriteMs, 1, 60000},
      {"--late-write", &o.lateWriteMs, 0, 60000}, {"--twice", &o.twiceMs, 0, 60000}};
  for (const auto& t : times) {
    if (key != t.key) continue;
    if (!ToNumber(value, t.low, t.high, n)) return false;
    *t.at = static_cast<int>(n);
    return true;
  }
  int index = -1;
  if (key == "--rate" || key == "--air-rate") {
    if ((index = RateIndex(value)) < 0) return false;
    // --rate fills the kRate byte and --air-rate fills the kAirRate byte, each with the table
    // index rather than the baud.
    o.settings[key == "--rate" ? kRate : kAirRate] = static_cast<uint8_t>(index);
    return true;
  }
  if (key == "--parity") {
    if ((index = ParityIndex(value)) < 0) return false;
    o.settings[kParity] = static_cast<uint8_t>(index);
    return true;
  }
  if (key == "--freq-count") {
    // The count is split across two bytes, high byte first. For example, 500 gives 1 in kFreqHigh
    // and 244 in kFreqLow, since 500 = 256 + 244.
    if (!ToNumber(value, 0, 65535, n)) return false;
    o.settings[kFreqHigh] = static_cast<uint8_t>(n >> 8);
    o.settings[kFreqLow] = static_cast<uint8_t>(n & 0xFF);
    return true;
  }
  // Each of these keys fills one settings byte, accepted from 0 up to its high.
  const struct { const char* key; SettingIndex at; long high; } bytes[] = {
      {"--address", kAddress, 255}, {"--channel", kChannel, 255}, {"--power-index", kPower, 255}};
  for (const auto& b : bytes) {
    if (key != b.key) continue;
    if (!ToNumber(value, 0, b.high, n)) return false;
    o.settings[b.at] = static_cast<uint8_t>(n);
    return true;
  }
  // An unknown key ends up here, and ParseOptions reports it as a bad or missing value.
  return false;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options, std::string& message, bool& help) {
  // help is reset so that a caller can tell --help, which also returns false, apart from a parse
  // error.
  help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Help stops parsing at once, so arguments after it are never checked, even bad ones.
    if (arg == "--help" || arg == "-h") {
      help = true;
      message = kUsage;
      return false;
    }
    if (arg == "--log") {
      options.log = true;
    } else if (arg == "--refuse-writes") {
      options.refuseWrites = true;
    } else if (arg == "--noise-tags") {
      options.noiseTags = true;
    } else if (arg == "--line-time") {
      options.lineTime = true;
    } else if (arg == "--no-echo") {
      options.echo = false;
    } else if (arg == "--swap-after-write") {
      options.swapAfterWrite = true;
    } else if (arg == "--swap-unplug") {
      options.swapUnplug = true;
    } else if (arg == "--unplug-at-write") {
      options.unplugAtWrite = true;
    } else if (arg.rfind("--", 0) == 0) {
      // The next argument is taken as the value whatever it looks like, so "--name --log" names
      // the link "--log". A key given as the last argument has no value and fails.
      if (i + 1 >= argc || !TakeValue(arg, argv[i + 1], options)) {
        message = "bad or missing value for " + arg + "\n" + kUsage;
        return false;
      }
      // Skips past the value just consumed.
      ++i;
    } else if (options.profilePath.empty()) {
      // Any argument that does not start with "--", "-x" included, is taken as the profile path.
      options.profilePath = arg;
    } else {
      message = "more than one profile given\n" + std::string(kUsage);
      return false;
    }
  }
  // A profile is required even when every option parsed.
  if (options.profilePath.empty()) {
    message = std::string("no profile given\n") + kUsage;
    return false;
  }
  return true;
}

}  // namespace sim
