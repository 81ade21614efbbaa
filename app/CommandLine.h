#pragma once
// The window program's command line, the same on every system. Arguments that it does not know
// are left to the toolkit (Qt's -style, -platform, ...) and otherwise ignored.
#include <string>
#include <vector>

struct WindowCommandLine {
  bool help = false;       // --help, -h: print the usage and end
  bool version = false;    // --version: print the version and end
  bool fullWaits = false;  // --full-waits: every exchange takes the protocol's whole waits
  std::string language;    // --lang LANG (or --lang=LANG): the window's language; empty: the user's
};

// Reads the arguments that follow the program's name.
WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& args);

// The text of --help; program is the executable's name.
std::string WindowUsage(const std::string& program);
