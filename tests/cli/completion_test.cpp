// The bash completion of tesmar-cli (packaging/bash-completion/tesmar-cli), run by bash: the
// commands, each command's options, the keys of --set and their listed values, and the ports
// that the tool lists, here a simulated module's.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/link/LinkTestSupport.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace {

using Words = std::vector<std::string>;
using Set = std::set<std::string>;

// What the completion offers for the words typed so far; the last is the one completed.
Set Complete(const std::string& cli, Words words) {
  std::string array = "'" + cli + "'";
  for (const std::string& w : words) array += " '" + w + "'";
  const std::string script = ". '" TESMAR_COMPLETION "'; COMP_WORDS=(" + array +
                             "); COMP_CWORD=" + std::to_string(words.size()) +
                             "; _tesmar_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const std::string command = "bash -c '" + std::regex_replace(script, std::regex("'"), "'\\''") + "' 2>&1";
  FILE* p = popen(command.c_str(), "r");
  EXPECT_NE(p, nullptr);
  Set offered;
  if (p == nullptr) return offered;
  char line[4096];
  while (fgets(line, sizeof line, p) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty()) offered.insert(text);
  }
  EXPECT_EQ(pclose(p), 0);
  return offered;
}

// The words of a command line typed up to the cursor, as bash gives them to a completion: cut at
// blanks, and around the characters of COMP_WORDBREAKS that a command line here may hold ("=" and
// ":"), a run of them one word. Right after such a character the word completed is that run
// itself ("-s baud=" is -s, baud, =); after a blank it is an empty one.
Words AsBashSplits(const std::string& line) {
  const auto breaks = [](char c) { return c == '=' || c == ':'; };
  Words words;
  std::string word;
  for (char c : line) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else if (!word.empty() && breaks(c) != breaks(word.back())) {
      words.push_back(word);
      word = std::string(1, c);
    } else {
      word += c;
    }
  }
  words.push_back(word);  // empty after a blank: the new word
  return words;
}

bool Holds(const Set& set, const Set& wanted) {
  for (const std::string& w : wanted)
    if (set.count(w) == 0) return false;
  return true;
}

TEST(Completion, CommandsOptionsKeysAndPorts) {
  const std::string cli = SimProcess::BesideThisProgram("tesmar-cli");
  const std::string simProgram = SimProcess::BesideThisProgram("tesmar-simmodule");
  ASSERT_EQ(access(cli.c_str(), X_OK), 0) << cli;
  ASSERT_TRUE(linktest::Pty().ok()) << "no pseudo-terminal can be had here";
  TempDir dir;
  const std::string runtime = dir.path() + "run";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1), 0);
  ASSERT_EQ(setenv("XDG_STATE_HOME", runtime.c_str(), 1), 0);
  const std::string profile = dir.path() + "T1.ini";
  FILE* f = fopen(profile.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs(ProfileText(0).c_str(), f);
  fclose(f);
  SimProcess sim;
  ASSERT_TRUE(sim.Start(simProgram, profile, runtime + "/tesmar-ports", "bench"));

  const struct {
    Words words;
    Set exactly;  // empty: see holds
    Set holds;
  } cases[] = {
      {{""}, {"ports", "info", "read", "search", "write", "station", "journal"}, {}},
      {{"jo"}, {"journal"}, {}},
      {{"journal", "--s"}, {"--serial", "--since", "--station"}, {}},
      {{"journal", "--result", "f"}, {"failed"}, {}},
      {{"journal", "-"}, {"-h", "--help", "--lang", "--journal", "--serial", "--since", "--result",
                          "-p", "--port", "--station", "--last", "-j", "--json", "--csv"}, {}},
      {{"station", "--jo"}, {"--journal"}, {}},
      {{"station", "--ag"}, {"--again"}, {}},
      {{"station", "--re"}, {"--refuse-repeats"}, {}},
      {{"wr"}, {"write"}, {}},
      {{"write", "--s"}, {"--set", "--stop-bits"}, {}},
      {{"read", "--sa"}, {"--save"}, {}},
      {{"ports", "-"}, {"-h", "--help", "--lang", "-j", "--json", "--watch"}, {}},
      {{"write", "-s", "ch"}, {"channel="}, {}},
      {{"write", "--set", ""}, {"baud=", "parity=", "address=", "air-rate=", "freq=", "channel=",
                               "power="}, {}},
      {{"info", "--baud", "19"}, {"19200"}, {}},
      {{"info", "-p", ""}, {}, {"all"}},
      {{"read", "--f"}, {"--force", "--full-waits", "--fast"}, {}},
  };
  for (const auto& c : cases) {
    std::string typed;
    for (const std::string& w : c.words) typed += w + " ";
    SCOPED_TRACE(typed);
    const Set offered = Complete(cli, c.words);
    if (!c.exactly.empty()) {
      EXPECT_EQ(offered, c.exactly);
    }
    EXPECT_TRUE(Holds(offered, c.holds));
  }
  // Lines as typed, cut as bash cuts them: a value of --set right after its "=", names from a
  // list in any case, and the module types of the type list (beside the tool, which runs
  // portable in the build folder, or in --config-dir, in code page 936).
  const std::string types = dir.path() + "types";
  ASSERT_EQ(mkdir(types.c_str(), 0700), 0);
  FILE* t = fopen((types + "/Type.ini").c_str(), "wb");
  ASSERT_NE(t, nullptr);
  fputs("SelType=Alpha\r\nType=Alpha,beta \xC4\xA3\xBF\xE9\r\n", t);  // 模块 in code page 936
  fclose(t);
  const struct {
    std::string line;
    Set exactly;
  } typed[] = {
      {"write -s baud=", {"1200", "2400", "4800", "9600", "19200", "38400"}},
      {"write -s baud=9", {"9600"}},
      {"write --set air-rate=3", {"38400"}},
      {"write -s parity=", {"None", "Even", "Odd"}},
      {"write -s parity=e", {"Even"}},
      {"write -s parity=ODD", {"Odd"}},
      {"info --parity n", {"None"}},
      {"info --parity=o", {"Odd"}},
      {"info --baud=48", {"4800"}},
      {"read --type ", {"ORV-T433", "ORV-S470"}},
      {"read --type orv-s", {"ORV-S470"}},
      {"read --config-dir " + types + " --type ", {"Alpha", "beta", "模块"}},
      {"read --config-dir=" + types + " --type B", {"beta"}},
  };
  for (const auto& c : typed) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Complete(cli, AsBashSplits(c.line)), c.exactly);
  }
  EXPECT_EQ(AsBashSplits("write -s baud="), (Words{"write", "-s", "baud", "="}));
  EXPECT_EQ(AsBashSplits("write -s baud=9"), (Words{"write", "-s", "baud", "=", "9"}));
  EXPECT_EQ(AsBashSplits("info "), (Words{"info", ""}));

  // The simulated module's port is offered under the name that `tesmar-cli ports` gives it.
  std::string listed;
  FILE* p = popen(("'" + cli + "' ports").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[4096];
  while (fgets(line, sizeof line, p) != nullptr) listed += line;
  pclose(p);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(listed, m, std::regex("(COM[0-9]+) +[^\n]*/tesmar-ports/bench")))
      << listed;
  EXPECT_TRUE(Holds(Complete(cli, {"info", "-p", "CO"}), {m[1]}));
}

}  // namespace
