#include "app/CommandLine.h"

#include "res/Texts.h"

WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& args) {
  WindowCommandLine c;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      c.help = true;
    } else if (arg == "--version") {
      c.version = true;
    } else if (arg == "--full-waits") {
      c.fullWaits = true;
    } else if (arg == "--lang") {
      ++i;  // its value, read below
    }
  }
  c.language = text::LanguageArgument(args);
  return c;
}

std::string WindowUsage(const std::string& program) {
  return "usage: " + program + " [--full-waits] [--lang zh_CN|en]\n"
         "Configures UART radio modules on a serial port, in a window.\n"
         "\n"
         "  --full-waits   give every exchange with the module the protocol's whole waits, for a\n"
         "                 module that needs them (by default an exchange ends as soon as its\n"
         "                 reply is whole)\n"
         "  --lang LANG    the window's language: zh_CN (Simplified Chinese) or en (English);\n"
         "                 by default the user's locale decides\n"
         "  --help, -h     this text\n"
         "  --version      the version\n"
         "\n"
         "The command-line tool for scripts and production lines is tesmar-cli.\n";
}
