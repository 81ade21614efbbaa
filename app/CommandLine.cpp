#include "app/CommandLine.h"

#include <algorithm>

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

namespace {

// The usage's options: how each is written, and what it does, as one sentence that each layout
// breaks as it needs.
struct UsageOption {
  const char* names;
  const char* does;
};
constexpr UsageOption kUsageOptions[] = {
    {"--full-waits",
     "give every exchange with the module the protocol's whole waits, for a module that needs "
     "them (by default an exchange ends as soon as its reply is whole)"},
    {"--lang LANG",
     "the window's language: zh_CN (Simplified Chinese) or en (English); by default the user's "
     "locale decides"},
    {"--help, -h", "this text"},
    {"--version", "the version"},
};
constexpr char kAbout[] = "Configures UART radio modules on a serial port, in a window.";
constexpr char kSeeAlso[] = "The command-line tool for scripts and production lines is tesmar-cli.";

// The words of text in lines of at most width characters after the indent, the first of which
// follows what stands before it on its line.
std::string Wrapped(const std::string& text, size_t indent, size_t width) {
  std::string out, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line + "\n";
}

std::string Synopsis(const std::string& program) {
  return "usage: " + program + " [--full-waits] [--lang zh_CN|en]\n";
}

}  // namespace

std::string WindowUsage(const std::string& program) {
  constexpr size_t kColumn = 17, kWidth = 80;
  std::string usage = Synopsis(program) + kAbout + "\n\n";
  for (const UsageOption& o : kUsageOptions) {
    std::string head = std::string("  ") + o.names;
    head.resize(std::max(head.size() + 1, kColumn), ' ');
    usage += head + Wrapped(o.does, kColumn, kWidth - kColumn);
  }
  return usage + "\n" + kSeeAlso + "\n";
}

std::string WindowUsageForBox(const std::string& program) {
  std::string usage = Synopsis(program) + kAbout + "\n\n";
  for (const UsageOption& o : kUsageOptions) usage += std::string(o.names) + ": " + o.does + ".\n";
  return usage + "\n" + kSeeAlso;
}
