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

// The text of --help for a terminal, its options in a column and lines of at most 80
// characters; program is the executable's name.
std::string WindowUsage(const std::string& program);
// The same for a message box, which breaks the lines itself in a proportional font: a paragraph
// for each option, with no line break inside a sentence.
std::string WindowUsageForBox(const std::string& program);
