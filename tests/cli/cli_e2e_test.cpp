// The real tesmar-cli against tesmar-simmodule processes on pseudo-terminals: the port list,
// reading, writing, the search, many modules at once, an unplug, a busy port, exit statuses, the
// production line of the README, a report or trace that cannot be written, the locale's language.
// One run in-process, on the system's serial library and a pseudo-terminal: an interrupt that
// comes as the first request goes out.
// Every JSON record here is checked against the published schema.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "cli/Cli.h"
#include "link/Clock.h"
#include "link/SystemPorts.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CliDoubles.h"
#include "tests/support/CliProcesses.h"
#include "tests/support/Cjk.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/SchemaCheck.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace {

using Strings = std::vector<std::string>;
constexpr int kDeadlineMs = 60000;
using Env = std::map<std::string, std::string>;
// The locale of a run: LANG alone decides (LC_ALL and LC_MESSAGES empty count as not set).
Env Locale(const std::string& lang) { return {{"LANG", lang}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}}; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The device that a path leads to, as the tool names it.
std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// The lines of a text.
Strings Lines(const std::string& text) {
  Strings lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CliEndToEnd : public ::testing::Test, protected CliProcesses {
 protected:
  TempDir dir;
  std::vector<std::unique_ptr<SimProcess>> sims;

  void SetUp() override {
    const std::string why = Prepare(dir.path());
    if (!why.empty()) GTEST_SKIP() << why;
    Put("Type.ini", "Type=T1,S1\r\nSelType=T1\r\n");
    Put("T1.ini", ProfileText(0));
    Put("S1.ini", ProfileText(1));
  }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path() + name, std::ios::binary) << bytes;
  }

  // Starts a simulated module of type T1 and returns the path of its port.
  std::string Sim(const std::string& name, const Strings& options = {}) {
    Strings all{"--delay", "10"};
    all.insert(all.end(), options.begin(), options.end());
    sims.push_back(std::make_unique<SimProcess>());
    EXPECT_TRUE(sims.back()->Start(simProgram, dir.path() + "T1.ini", links, name, all))
        << "the simulated module " << name << " did not start";
    return links + "/" + name;
  }

  // Starts the tool in the C locale unless env says otherwise; with a shell command, through
  // the shell, the tool's command line in "$@" ('exec "$0" "$@" > /dev/full').
  void Start(ChildProcess& run, Strings args, Env env = {}, const std::string& shell = {}) {
    args.insert(args.end(), {"--config-dir", dir.path()});
    // The port numbers are remembered in the state folder: a private one.
    env.insert({{"XDG_RUNTIME_DIR", runtime}, {"XDG_STATE_HOME", runtime}});
    for (const auto& v : Locale("C")) env.insert(v);
    if (shell.empty()) {
      ASSERT_TRUE(run.Start(cli, args, env));
    } else {
      args.insert(args.begin(), {"-c", shell, cli});
      ASSERT_TRUE(run.Start("/bin/sh", args, env));
    }
  }
  // Runs the tool to its end; returns its exit status, its output in out.
  int Cli(const Strings& args, std::string* out = nullptr, std::string* err = nullptr,
          const Env& env = {}, const std::string& shell = {}) {
    ChildProcess run;
    Start(run, args, env, shell);
    const int status = run.Wait(std::chrono::seconds(60));
    if (out != nullptr) *out = run.Out();
    if (err != nullptr) *err = run.Err();
    return status;
  }
};

TEST_F(CliEndToEnd, PortsListsAPublishedModule) {
  const std::string port = Sim("listed");
  std::string out;
  ASSERT_EQ(Cli({"ports", "--json"}, &out), 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("\\{\"port\":\"(COM[0-9]+)\",\"device\":\"" +
                                                   port + "\"[^\n]*Simulated module listed")))
      << out;
  const std::string com = m[1];
  // Its COM name reaches the module.
  ASSERT_EQ(Cli({"info", "--port", com, "--fast"}, &out), 0) << out;
  EXPECT_TRUE(Has(out, com + "  SIM-MODULE  SN0000000001  ok")) << out;
  ASSERT_EQ(Cli({"ports"}, &out), 0);
  EXPECT_TRUE(std::regex_search(out, std::regex(com + " +" + port + " +Simulated module listed"))) << out;
}

// ports --watch sees modules come and go as they are published and unplugged, and ends at
// Ctrl-C with status 0. The first module's "present" line shows that the watch is on.
TEST_F(CliEndToEnd, PortsWatchSeesModulesComeAndGo) {
  const std::string first = Sim("first");
  ChildProcess run;
  Start(run, {"ports", "--watch", "--json"});
  // A line of that event for that device (the machine's own ports are listed too).
  const auto shown = [&run](const std::string& event, const std::string& device) {
    const std::regex line("\\{\"event\":\"" + event + "\",\"port\":\"COM[0-9]+\",\"device\":\"" +
                          device + "\"");
    return linktest::WaitFor([&] { return std::regex_search(run.Out(), line); }, kDeadlineMs);
  };
  ASSERT_TRUE(shown("present", first)) << run.Out() << run.Err();
  const std::string second = Sim("second");
  EXPECT_TRUE(shown("added", second)) << run.Out() << run.Err();
  sims.front()->Unplug();
  EXPECT_TRUE(shown("removed", first)) << run.Out() << run.Err();
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(std::chrono::seconds(60)), 0) << run.Err();
  const Strings lines = Lines(run.Out());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return Has(l, links); }),
            3)
      << run.Out();
  EXPECT_TRUE(MatchesSchema(run.Out()));
}

TEST_F(CliEndToEnd, InfoAndReadAsJson) {
  const std::string port = Sim("m", {"--model", "无线模块-433", "--serial", "SN42", "--address",
                                     "7", "--channel", "3", "--power-index", "5"});
  std::string out;
  ASSERT_EQ(Cli({"info", "--port", port, "--json", "--fast"}, &out), 0) << out;
  EXPECT_TRUE(Has(out, "\"ok\":true,\"error\":null")) << out;
  EXPECT_TRUE(Has(out, "\"identity\":{\"model\":\"无线模块-433\",\"version\":\"1.00\","
                       "\"serial\":\"SN42\"}")) << out;
  const std::string settings =
      "\"settings\":{\"baud\":9600,\"parity\":\"None\",\"address\":7,\"air_rate\":9600,"
      "\"freq_mhz\":433.500,\"channel\":3,\"power_dbm\":14}}";
  EXPECT_TRUE(Has(out, settings)) << out;
  ASSERT_EQ(Cli({"read", "--port", port, "--json"}, &out), 0) << out;
  EXPECT_TRUE(Has(out, "\"identity\":null," + settings)) << out;
}

TEST_F(CliEndToEnd, WriteChangesTheModuleAndVerifies) {
  const std::string port = Sim("w");
  std::string out;
  ASSERT_EQ(Cli({"write", "--port", port, "--fast", "--set", "baud=19200", "--set", "parity=Odd",
                 "--set", "address=9", "--set", "air-rate=2400", "--set", "freq=434.567",
                 "--set", "channel=12", "--set", "power=5"},
                &out),
            0)
      << out;
  EXPECT_TRUE(Has(out, "written and verified (before->after): baud 9600->19200, parity None->Odd, address 0->9, "
                       "air-rate 9600->2400, freq 433.500->434.567, channel 0->12, power 20->5"))
      << out;
  // The module keeps them, and now answers at its new rate only.
  ASSERT_EQ(Cli({"read", "--port", port, "--baud", "19200", "--json", "--fast"}, &out), 0) << out;
  EXPECT_TRUE(Has(out, "\"settings\":{\"baud\":19200,\"parity\":\"Odd\",\"address\":9,"
                       "\"air_rate\":2400,\"freq_mhz\":434.567,\"channel\":12,\"power_dbm\":5}"))
      << out;
}

TEST_F(CliEndToEnd, SearchFindsAModuleAt4800) {
  const std::string port = Sim("s", {"--rate", "4800"});
  std::string out;
  ASSERT_EQ(Cli({"search", "--port", port, "--fast", "--json"}, &out), 0) << out;
  EXPECT_TRUE(Has(out, "\"line\":{\"baud\":4800,")) << out;
  EXPECT_TRUE(Has(out, "\"identity\":{\"model\":\"SIM-MODULE\"")) << out;
  EXPECT_TRUE(Has(out, "\"settings\":{\"baud\":4800,")) << out;
}

TEST_F(CliEndToEnd, FourModulesWrittenInParallel) {
  Strings args{"write", "--fast", "--json", "--set", "channel=21", "--set", "address=4"};
  Strings ports;
  for (int i = 0; i < 4; ++i) {
    ports.push_back(Sim("p" + std::to_string(i)));
    args.insert(args.end(), {"--port", ports.back()});
  }
  std::string out;
  ASSERT_EQ(Cli(args, &out), 0) << out;
  const Strings lines = Lines(out);
  ASSERT_EQ(lines.size(), 4u) << out;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(Has(lines[i], "{\"port\":\"" + ports[i] + "\"")) << lines[i];
    EXPECT_TRUE(Has(lines[i], "\"after\":{\"baud\":9600,\"parity\":\"None\",\"address\":4,"))
        << lines[i];
  }
  ASSERT_EQ(Cli({"read", "--port", ports[3], "--fast"}, &out), 0);
  EXPECT_TRUE(Has(out, "address=4 air-rate=9600 freq=433.500 channel=21")) << out;
}

// One module is pulled out in the middle of the run: as the write request reaches it, however
// slowly the tool or the test runs.
TEST_F(CliEndToEnd, AnUnplugFailsThatPortAlone) {
  const std::string gone = Sim("gone", {"--unplug-at-write"}), stays = Sim("stays");
  const std::string trace = dir.path() + "trace";
  ChildProcess run;
  Start(run, {"write", "--port", gone, "--port", stays, "--set", "channel=5", "--json",
              "--trace", trace});
  EXPECT_EQ(run.Wait(), 1);
  // It had answered before: the port was lost in the middle of the module's work.
  EXPECT_TRUE(std::regex_search(ReadFile(trace), std::regex(gone + "  [^\n]*  < ")))
      << ReadFile(trace);
  const Strings lines = Lines(run.Out());
  ASSERT_EQ(lines.size(), 2u) << run.Out();
  EXPECT_TRUE(Has(lines[0], "\"ok\":false,\"error\":\"port-lost\"")) << lines[0];
  EXPECT_TRUE(MatchesSchema(run.Out()));
  EXPECT_TRUE(Has(lines[1], "\"ok\":true")) << lines[1];
  EXPECT_TRUE(Has(lines[1], "\"channel\":5,")) << lines[1];
}

// Ctrl-C ends the waits of every port and closes them: each port's result is "stopped", and the
// status 1. The modules answer later than any wait, so only the interrupt can end the search in
// the test's time, however slowly the program runs.
TEST_F(CliEndToEnd, AnInterruptStopsEveryPort) {
  const Strings ports = {Sim("a", {"--delay", "5000"}), Sim("b", {"--delay", "5000"})};
  const std::string trace = dir.path() + "trace";
  ChildProcess run;
  Start(run, {"search", "--port", ports[0], "--port", ports[1], "--json", "--trace", trace});
  ASSERT_TRUE(linktest::WaitFor([&] {
    const std::string sent = ReadFile(trace);
    return Has(sent, ports[0] + "  ") && Has(sent, ports[1] + "  ");
  }, kDeadlineMs));
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 1);
  const Strings lines = Lines(run.Out());
  ASSERT_EQ(lines.size(), 2u) << run.Out();
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(Has(lines[i], "{\"port\":\"" + ports[i] + "\"")) << lines[i];
    EXPECT_TRUE(Has(lines[i], "\"ok\":false,\"error\":\"stopped\"")) << lines[i];
  }
  EXPECT_TRUE(MatchesSchema(run.Out()));
}

// The system's serial library, with an interrupt signal that comes as the first request goes
// out: before the loop waits, as can happen to any run. It does what the signal's handler does.
class InterruptedAsItSends : public SerialLibrary {
 public:
  InterruptedAsItSends(std::unique_ptr<SerialLibrary> real, std::atomic<bool>& interrupted,
                       std::atomic<int>& wakeFd)
      : real_(std::move(real)), interrupted_(interrupted), wakeFd_(wakeFd) {}
  int Open(int port) override { return real_->Open(port); }
  void Close(int port) override { real_->Close(port); }
  int SetLine(int port, int baud, int mode) override { return real_->SetLine(port, baud, mode); }
  int Flush(int port, int selector) override { return real_->Flush(port, selector); }
  int Write(int port, const uint8_t* b, int n) override {
    const int written = real_->Write(port, b, n);
    if (!interrupted_.exchange(true) && wakeFd_ >= 0) {
      const uint64_t one = 1;
      EXPECT_EQ(write(wakeFd_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }
    return written;
  }
  int Read(int port, uint8_t* b, int max) override { return real_->Read(port, b, max); }
  int WaitReadable(int port, int ms, const StopFn& stop) override {
    return real_->WaitReadable(port, ms, stop);
  }
  void Wake(int port) override { real_->Wake(port); }
  std::intptr_t Waitable(int port) const override { return real_->Waitable(port); }
  OpenFailure LastOpenFailure(int port) const override { return real_->LastOpenFailure(port); }

 private:
  std::unique_ptr<SerialLibrary> real_;
  std::atomic<bool>& interrupted_;
  std::atomic<int>& wakeFd_;
};

// An interrupt that comes while the first requests go out still stops the run at once, on the one
// loop that waits for every port. The module never answers: without the interrupt, the search
// would go on for a long time.
TEST(CliInProcess, AnInterruptAsTheFirstRequestGoesOutStopsTheRun) {
  TempDir dir;
  std::ofstream(dir.path() + "Type.ini", std::ios::binary) << "Type=T1\r\nSelType=T1\r\n";
  std::ofstream(dir.path() + "T1.ini", std::ios::binary) << ProfileText(0);
  linktest::Pty silent;
  ASSERT_TRUE(silent.ok());
  Ports ports;
  ports.Add(3, silent.path());
  SystemClock clock;
  std::atomic<bool> interrupted{false};
  std::atomic<int> wakeFd{-1};
  std::ostringstream out, err;
  cli::System s;
  s.ports = &ports;
  s.makeSerial = [&](const PortEnumerator& runPorts) -> std::unique_ptr<SerialLibrary> {
    return std::make_unique<InterruptedAsItSends>(SystemSerialLibrary(runPorts), interrupted,
                                                  wakeFd);
  };
  s.clock = &clock;
  s.out = &out;
  s.err = &err;
  s.interrupted = [&] { return interrupted.load(); };
  s.oneLoop = true;
  s.wakeOnInterrupt = [&](int fd) { wakeFd = fd; };
  EXPECT_EQ(cli::Run({"search", "-p", "COM3", "--json", "--config-dir", dir.path()}, s), 1)
      << err.str();
  EXPECT_TRUE(Has(out.str(), "\"ok\":false,\"error\":\"stopped\"")) << out.str();
  EXPECT_TRUE(MatchesSchema(out.str()));
  EXPECT_EQ(wakeFd, -1);  // handed back when the loop ended
}

// The first run holds its port until the test lets it go: a station, which keeps the port of its
// jig open once its module is programmed, until it is interrupted.
TEST_F(CliEndToEnd, ASecondRunOnAPortFindsItBusy) {
  const std::string port = Sim("busy");
  ChildProcess first;
  Start(first, {"station", "--port", port, "--set", "channel=2", "--json"});
  ASSERT_TRUE(linktest::WaitFor([&] { return Has(first.Out(), "\"result\":\"programmed\""); },
                                kDeadlineMs))
      << first.Out() << first.Err();
  std::string out;
  EXPECT_EQ(Cli({"info", "--port", port, "--json"}, &out), 3);
  EXPECT_TRUE(Has(out, "\"ok\":false,\"error\":\"busy\",\"detail\":\"The device is in use by another program: ")) << out;
  EXPECT_TRUE(MatchesSchema(out));
  first.Signal(SIGINT);
  EXPECT_EQ(first.Wait(), 0) << first.Out() << first.Err();
}

TEST_F(CliEndToEnd, ExitStatuses) {
  const std::string port = Sim("st");
  struct Case {
    Strings args;
    int status;
    const char* shown;  // on standard output, or on standard error for a refusal
  } cases[] = {
      {{"info", "--port", port, "--fast"}, 0, "ok version=1.00"},
      {{"read", "--port", port, "--baud", "4800"}, 1, "no reply"},
      {{"write", "--port", port, "--set", "channel=300"}, 2, "channel=300"},
      {{"info", "--port", "COM250"}, 3, "COM250  -  -  not found (No such device: COM250)"},
      {{"info", "--port", dir.path() + "no-such-device"}, 3, "No such device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[c.args.size() - 1]);
    std::string out, err;
    EXPECT_EQ(Cli(c.args, &out, &err), c.status) << out << err;
    EXPECT_TRUE(Has(out + err, c.shown)) << out << err;
  }
}

// Modules that answer late, twice or with noise: each answer is credited to its own request. A
// write answered 1.2 or 1.7 s late with the values sent by a module that keeps its settings is not
// verified; a module that sends every reply twice is; noise, and a flood that never goes quiet,
// are no settings reply.
TEST_F(CliEndToEnd, EveryAnswerCreditedToItsOwnRequest) {
  struct Case {
    const char* name;
    Strings sim;
    Strings args;
    int status;
    const char* shown;
  } cases[] = {
      {"late1200", {"--late-write", "1200"}, {"write", "--set", "channel=12"}, 1,
       "write not verified, asked and reported differ (asked->reported): channel 12->0; the write request went out: "
       "the module may already hold the new settings"},
      {"late1690", {"--late-write", "1690"}, {"write", "--set", "channel=12"}, 1,
       "write not verified"},
      {"twice", {"--delay", "300", "--twice", "30"}, {"write", "--set", "channel=12"}, 0,
       "written and verified (before->after): channel 0->12"},
      {"noisy", {"--noise", "50", "--noise-tags"}, {"read"}, 1, "reply"},
      {"flood", {"--noise", "1", "--noise-tags"}, {"read"}, 1, "reply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Strings args = c.args;
    args.insert(args.end(), {"--port", Sim(c.name, c.sim)});
    std::string out, err;
    EXPECT_EQ(Cli(args, &out, &err), c.status) << out << err;
    EXPECT_TRUE(Has(out, c.shown)) << out << err;
    EXPECT_FALSE(Has(out, " ok ")) << out;
  }
}

// The production line of the README: one module's settings read into a file, then written to
// every attached module at once with a JSON report; one module keeps its settings whatever it is
// sent and fails alone. Every module but that one holds the file's settings afterwards.
TEST_F(CliEndToEnd, TheProductionLine) {
  const std::string golden = Sim("golden", {"--channel", "7", "--address", "1", "--power-index",
                                            "6", "--freq-count", "920"});
  const Strings units = {Sim("unit1"), Sim("unit2"), Sim("unit3", {"--refuse-writes"})};
  const std::string file = dir.path() + "golden.ini";
  std::string out, err;
  ASSERT_EQ(Cli({"read", "-p", golden, "--save", file}, &out, &err), 0) << out << err;
  const std::string wanted = "\"baud\":9600,\"parity\":\"None\",\"address\":1,\"air_rate\":9600,"
                             "\"freq_mhz\":433.920,\"channel\":7,\"power_dbm\":17}";

  const int status = Cli({"write", "--port", "all", "--json", "--from", file}, &out, &err);
  EXPECT_TRUE(MatchesSchema(out));
  // One record per listed port: the modules' and the machine's own ports, which have no module.
  std::map<std::string, std::string> byDevice;
  int expected = 0;
  for (const std::string& line : Lines(out)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex("^\\{\"port\":\"COM[0-9]+\",\"device\":\"([^\"]*)\"")))
        << line;
    byDevice[m[1]] = line;
    if (!Has(line, "\"ok\":true"))
      expected = std::max(expected, Has(line, "\"line\":null") ? 3 : 1);
  }
  EXPECT_EQ(status, expected) << out << err;
  for (const std::string& sim : {golden, units[0], units[1], units[2]}) {
    SCOPED_TRACE(sim);
    const std::string device = Canonical(sim);
    ASSERT_EQ(byDevice.count(device), 1u) << out;
    const std::string& record = byDevice[device];
    if (sim == units[2]) {
      EXPECT_TRUE(Has(record, "\"ok\":false,\"error\":\"not-verified\"")) << record;
      EXPECT_TRUE(Has(record, "\"asked\":{" + wanted)) << record;
      EXPECT_TRUE(Has(record, "\"after\":{\"baud\":9600,\"parity\":\"None\",\"address\":0,")) << record;
    } else {
      EXPECT_TRUE(Has(record, "\"ok\":true,\"error\":null,\"detail\":null")) << record;
      EXPECT_TRUE(Has(record, "\"after\":{" + wanted)) << record;
      ASSERT_EQ(Cli({"read", "-p", sim, "--json"}, &out), 0) << out;
      EXPECT_TRUE(Has(out, "\"settings\":{" + wanted)) << out;
    }
  }
}

// What a module heard, from the frames that its --log wrote: the bytes of every "<-" line, in
// order, whatever the simulated module made of them.
std::string Heard(const std::string& log) {
  std::string bytes;
  for (const std::string& line : Lines(log)) {
    if (line.rfind("<- ", 0) != 0) continue;
    bytes += " " + line.substr(3, line.find("  (") - 3);
  }
  return bytes;
}

// With standard error closed, the trace of --trace - goes nowhere: the port, opened later, never
// takes descriptor 2, and the module hears only the requests, as when standard error is open.
TEST_F(CliEndToEnd, ATraceToAClosedStandardErrorNeverReachesThePort) {
  const std::string log = dir.path() + "heard.log";
  SimProcess sim;
  sim.LogTo(log);
  ASSERT_TRUE(sim.Start(simProgram, dir.path() + "T1.ini", links, "closed", {"--delay", "10", "--log"}));
  const std::string port = links + "/closed";
  std::string out, err;
  ASSERT_EQ(Cli({"info", "-p", port, "--trace", "-"}, &out, &err), 0) << err;
  EXPECT_TRUE(Has(err, "> aa 55 01")) << err;
  const std::string requests = Heard(ReadFile(log));
  EXPECT_EQ(requests, " AA 55 01 AA 55 03");

  EXPECT_EQ(Cli({"info", "-p", port, "--trace", "-"}, &out, &err, {}, "exec \"$0\" \"$@\" 2>&-"), 0);
  EXPECT_TRUE(Has(out, "SIM-MODULE  SN0000000001  ok version=1.00")) << out;
  EXPECT_EQ(Heard(ReadFile(log)), requests + requests);
}

// A report or trace that cannot be written whole fails the run with a message, after the
// modules were worked on; a trace FIFO that nothing reads is refused before anything is sent.
TEST_F(CliEndToEnd, AReportOrTraceThatCannotBeWritten) {
  const std::string port = Sim("full");
  std::string out, err;
  EXPECT_EQ(Cli({"write", "-p", port, "-s", "channel=3", "--json"}, &out, &err, {},
                "exec \"$0\" \"$@\" > /dev/full"), 4);
  EXPECT_TRUE(Has(err, "tesmar-cli: the report could not be written to standard output (No space "
                       "left on device); what was done to the modules stands")) << err;
  ASSERT_EQ(Cli({"read", "-p", port}, &out), 0);
  EXPECT_TRUE(Has(out, "channel=3")) << out;  // the write stands

  EXPECT_EQ(Cli({"info", "-p", port, "--trace", "/dev/full"}, &out, &err), 4);
  EXPECT_TRUE(Has(out, "ok version=1.00")) << out;
  EXPECT_TRUE(Has(err, "the trace could not be written to /dev/full (No space left on device)")) << err;

  const std::string fifo = dir.path() + "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Cli({"info", "-p", port, "--trace", fifo}, &out, &err), 2);  // not held up for ever
  EXPECT_TRUE(Has(err, "cannot write the trace file " + fifo + " (nothing reads from it)")) << err;
  EXPECT_TRUE(out.empty()) << out;
}

// The locale chooses the language of the text (LC_ALL, LC_MESSAGES, LANG; the C locale gives
// English), --lang goes before it; JSON is the same in every locale.
TEST_F(CliEndToEnd, TheLocaleChoosesTheLanguageAndJsonStaysTheSame) {
  const std::string port = Sim("lang", {"--model", "无线模块"});
  const std::string missing = dir.path() + "no-such-tty";
  const Strings commands[] = {
      {"--help"},
      {"write", "--help"},
      {"ports"},
      {"info", "-p", port, "-p", missing, "-p", "COM250"},
      {"read", "-p", port, "--baud", "4800"},
      {"write", "-p", port, "-s", "freq=433.4995"},
      {"info", "--type", "X9", "-p", port},
  };
  for (const Strings& args : commands) {
    SCOPED_TRACE(args[0] + " " + args.back());
    std::string out, err;
    Cli(args, &out, &err, Locale("C"));
    // The module's model is the module's own data.
    const std::string shown = std::regex_replace(out + err, std::regex("无线模块"), "");
    EXPECT_FALSE(HasCjk(shown)) << out << err;
  }
  std::string out, err;
  Cli({"read", "-p", port, "--baud", "4800"}, &out, &err, Locale("zh_CN.UTF-8"));
  EXPECT_TRUE(Has(out, "无应答（模块可能不在 4800 8N1 下工作")) << out;
  Cli({"read", "-p", port, "--baud", "4800"}, &out, &err, {{"LC_ALL", "zh_CN.UTF-8"}, {"LANG", "C"}});
  EXPECT_TRUE(Has(out, "无应答")) << out;
  Cli({"read", "-p", port, "--baud", "4800", "--lang", "en"}, &out, &err, Locale("zh_CN.UTF-8"));
  EXPECT_TRUE(Has(out, "no reply (nothing answered at 4800 8N1")) << out;

  ASSERT_EQ(Cli({"write", "-p", port, "-s", "channel=4"}, &out), 0) << out;  // the same before
  const Strings json[] = {
      {"info", "-p", port, "-p", missing, "-j"},
      {"read", "-p", port, "--baud", "4800", "-j"},
      {"write", "-p", port, "-s", "channel=4", "-j"},
  };
  for (const Strings& args : json) {
    SCOPED_TRACE(args[0]);
    std::string c, zh, de;
    Cli(args, &c, nullptr, Locale("C"));
    Cli(args, &zh, nullptr, Locale("zh_CN.UTF-8"));
    Cli(args, &de, nullptr, Locale("de_DE.UTF-8"));
    EXPECT_FALSE(c.empty());
    EXPECT_EQ(zh, c);
    EXPECT_EQ(de, c);
    EXPECT_TRUE(MatchesSchema(c));
  }
}

}  // namespace
