// The simulated module, started as its own program and driven over its pseudo-terminal through
// the port list and the serial library, as the main program does.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "LinkTestSupport.h"
#include "config/KeyValue.h"
#include "link/PortListLinux.h"
#include "link/PosixSerial.h"
#include "link/SerialParams.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using linktest::WaitFor;

namespace {

constexpr int kMax = 255;
constexpr int kMode8N1 = linecode::kData8 | linecode::kStop1 | linecode::kParityNone;
constexpr int kMode8E1 = linecode::kData8 | linecode::kStop1 | linecode::kParityEven;

// Starts the simulated module with args, its output into the file output and its errors into
// the file errors; the process id, or -1.
pid_t Spawn(std::vector<std::string> args, const std::string& errors = "/dev/null",
            const std::string& output = "/dev/null") {
  args.insert(args.begin(), SIMMODULE_PROGRAM);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

class SimModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!linktest::Pty().ok()) GTEST_SKIP() << "no pseudo-terminal can be had here";
    const std::string profile = dir_.path() + "Sim.ini";
    std::ofstream(profile) << "Search=0\r\nHead=170 85\r\nType=1\r\nRead=2\r\nWrite=3\r\n"
                              "FreqStart=433\r\n";
    std::vector<std::string> args{
        "--links-dir", links_, "--name", "bench", "--delay", "0", "--rate", "9600",
        "--parity", "None", "--model", "SIM-TEST", "--version", "2.10", "--serial",
        "SN42", "--address", "7", "--air-rate", "2400", "--freq-count", "1500",
        "--channel", "3", "--power-index", "5"};
    for (const std::string& option : ExtraOptions()) args.push_back(option);
    args.push_back(profile);
    Start(args);
    ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(links_ + "/bench"); }))
        << "the module did not publish its terminal";
    // It made the folder private to its user, or the port list would not read it.
    EXPECT_EQ(fs::status(links_).permissions(), fs::perms::owner_all);

    // The module's terminal shows up in the port list, and the port opens.
    PortNames names;
    int count = 0;
    ASSERT_EQ(list_.EnumSerialPorts(names, count), 1);
    ASSERT_EQ(count, 1);
    port_ = cfg::ToInt(std::string_view(names[0]).substr(3));
    EXPECT_EQ(names[0], "COM1");
    EXPECT_NE(list_.Describe(names[0]).find("bench"), std::string::npos);
    ASSERT_EQ(lib_.Open(port_), 0) << lib_.LastOpenErrorText(port_);
  }

  // Options of a fixture's own, added to those above.
  virtual std::vector<std::string> ExtraOptions() const { return {}; }

  void TearDown() override {
    lib_.Close(port_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  void Start(std::vector<std::string> args) {
    pid_ = Spawn(std::move(args), errors_, output_);
    ASSERT_GT(pid_, 0);
  }

  // What the module has said on its standard output, and the frames that --log wrote.
  std::string Said() const { return Read(output_); }
  std::string Logged() const { return Read(errors_); }
  static std::string Read(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  }

  // Flush, write, then collect the reply until want bytes or the deadline (a reply that never
  // comes, not a slow one, is what the default deadline is for).
  std::vector<uint8_t> Exchange(const std::vector<uint8_t>& request, size_t want,
                                int deadlineMs = linktest::kEventDeadlineMs) {
    lib_.Flush(port_, flushsel::kBoth);
    EXPECT_EQ(lib_.Write(port_, request.data(), static_cast<int>(request.size())),
              static_cast<int>(request.size()));
    std::vector<uint8_t> got;
    uint8_t buffer[kMax];
    WaitFor([&] {
      const int n = lib_.Read(port_, buffer, kMax);
      if (n > 0) got.insert(got.end(), buffer, buffer + n);
      return got.size() >= want;
    }, deadlineMs);
    return got;
  }

  static std::vector<uint8_t> Padded(const std::string& text, size_t length) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.resize(length, 0);
    return bytes;
  }

  TempDir dir_;
  const std::string links_ = dir_.path() + "ports";
  const std::string output_ = dir_.path() + "said";
  const std::string errors_ = dir_.path() + "logged";
  PortListLinux list_{PortSources{dir_.path() + "no-sysfs", dir_.path() + "no-dev", links_, ""}};
  PosixSerialLibrary lib_{list_};
  pid_t pid_ = -1;
  int port_ = 0;
};

const std::vector<uint8_t> kIdentify{0xAA, 0x55, 0x01};
const std::vector<uint8_t> kReadSettings{0xAA, 0x55, 0x02};

TEST_F(SimModuleTest, AnswersIdentifyAndSettingsByteForByte) {
  ASSERT_EQ(lib_.SetLine(port_, linecode::kBaud9600, kMode8N1), 0);

  std::vector<uint8_t> identity{0xAA, 0x55, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};  // 11 bytes
  for (const auto& [text, length] : {std::pair<std::string, size_t>{"SIM-TEST", 15},
                                     {"2.10", 5}, {"SN42", 15}}) {
    const std::vector<uint8_t> field = Padded(text, length);
    identity.insert(identity.end(), field.begin(), field.end());
  }
  identity.resize(48, 0);
  EXPECT_EQ(Exchange(kIdentify, 48), identity);

  // Header, tag, then rate 9600 (3), None (0), address 7, air rate 2400 (1), 1500 kHz, channel
  // 3, power index 5.
  const std::vector<uint8_t> settings{0xAA, 0x55, 0x02, 3, 0, 7, 1, 0x05, 0xDC, 3, 5};
  EXPECT_EQ(Exchange(kReadSettings, settings.size()), settings);
}

TEST_F(SimModuleTest, SilentAtAnotherSerialRate) {
  ASSERT_EQ(lib_.SetLine(port_, linecode::kBaud1200, kMode8N1), 0);
  EXPECT_TRUE(Exchange(kIdentify, 1, 300).empty());
  ASSERT_EQ(lib_.SetLine(port_, linecode::kBaud9600, kMode8N1), 0);
  EXPECT_EQ(Exchange(kIdentify, 48).size(), 48u);
}

TEST_F(SimModuleTest, WriteChangesItsSettingsAndMovesItsRate) {
  ASSERT_EQ(lib_.SetLine(port_, linecode::kBaud9600, kMode8N1), 0);
  // 19200 (4), Even (1), address 200, air rate 38400 (5), 434.500 MHz, channel 9, power 7.
  const std::vector<uint8_t> values{4, 1, 200, 5, 0x05, 0xDC, 9, 7};
  std::vector<uint8_t> write{0xAA, 0x55, 0x03};
  write.insert(write.end(), values.begin(), values.end());
  std::vector<uint8_t> reply{0xAA, 0x55, 0x02};
  reply.insert(reply.end(), values.begin(), values.end());
  EXPECT_EQ(Exchange(write, reply.size()), reply);

  EXPECT_TRUE(Exchange(kReadSettings, 1, 300).empty());  // gone from 9600
  ASSERT_EQ(lib_.SetLine(port_, linecode::kBaud19200, kMode8E1), 0);
  EXPECT_EQ(Exchange(kReadSettings, reply.size()), reply);
}

TEST_F(SimModuleTest, UnplugsOnSignal) {
  EXPECT_EQ(lib_.Flush(port_, flushsel::kPresence), 0);
  ASSERT_EQ(kill(pid_, SIGUSR1), 0);
  EXPECT_TRUE(WaitFor([&] { return lib_.Flush(port_, flushsel::kPresence) != 0; }));
  int status = 0;
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(links_ + "/bench")));

  PortNames names;
  int count = 1;
  EXPECT_EQ(list_.EnumSerialPorts(names, count), 1);
  EXPECT_EQ(count, 0);
}

struct RefusingModule : SimModuleTest {
  std::vector<std::string> ExtraOptions() const override { return {"--refuse-writes"}; }
};

TEST_F(RefusingModule, AnswersAWriteWithItsSettingsAsTheyWere) {
  ASSERT_EQ(lib_.SetLine(port_, linecode::kBaud9600, kMode8N1), 0);
  const std::vector<uint8_t> write{0xAA, 0x55, 0x03, 4, 1, 200, 5, 0x05, 0xDC, 9, 7};
  const std::vector<uint8_t> kept{0xAA, 0x55, 0x02, 3, 0, 7, 1, 0x05, 0xDC, 3, 5};
  EXPECT_EQ(Exchange(write, kept.size()), kept);
  EXPECT_EQ(Exchange(kReadSettings, kept.size()), kept);  // still at 9600, as it was
}

// The serial number in an identity reply, or "" for no whole reply.
std::string SerialOf(const std::vector<uint8_t>& identity) {
  if (identity.size() < 48) return "";
  return std::string(reinterpret_cast<const char*>(identity.data()) + 31).substr(0, 15);
}

struct SwappingModule : SimModuleTest {
  const std::string gate_ = dir_.path() + "next-unit";
  std::vector<std::string> ExtraOptions() const override {
    return {"--swap-gap", "0", "--swap-gate", gate_, "--next-serials", "SN77",
            "--refuse-writes-of", "SN77"};
  }
  // Swaps the unit: the jig falls silent, and stays so until the test lets the next unit in
  // (the gate file); then the next unit answers. Its serial number.
  std::string Swap(const std::string& out) {
    const auto lines = [&](const std::string& part) {
      const std::string said = Said();
      size_t n = 0;
      for (size_t at = said.find(part); at != std::string::npos; at = said.find(part, at + 1)) ++n;
      return n;
    };
    const size_t in = lines(" in\n");
    EXPECT_EQ(kill(pid_, SIGUSR2), 0);
    EXPECT_TRUE(WaitFor([&] { return lines("unit " + out + " out") == 1; })) << Said();
    EXPECT_TRUE(Exchange(kIdentify, 48, 300).empty()) << "the jig did not fall silent";
    std::ofstream{gate_};
    EXPECT_TRUE(WaitFor([&] { return lines(" in\n") == in + 1; })) << Said();
    EXPECT_FALSE(fs::exists(gate_));  // the next swap waits for it again
    return SerialOf(Exchange(kIdentify, 48));
  }
};

// Each swap brings the next unit, from the list and then counted up, with the starting settings;
// only the unit named refuses writes.
TEST_F(SwappingModule, EachSwapBringsTheNextUnitFromTheFactory) {
  ASSERT_EQ(lib_.SetLine(port_, linecode::kBaud9600, kMode8N1), 0);
  const std::vector<uint8_t> factory{0xAA, 0x55, 0x02, 3, 0, 7, 1, 0x05, 0xDC, 3, 5};
  const std::vector<uint8_t> write{0xAA, 0x55, 0x03, 3, 0, 7, 1, 0x05, 0xDC, 9, 5};
  std::vector<uint8_t> written = factory;
  written[9] = 9;  // channel 9

  EXPECT_EQ(SerialOf(Exchange(kIdentify, 48)), "SN42");
  EXPECT_EQ(Exchange(write, written.size()), written);
  EXPECT_EQ(Swap("SN42"), "SN77");
  EXPECT_EQ(Exchange(kReadSettings, factory.size()), factory);
  EXPECT_EQ(Exchange(write, factory.size()), factory);  // SN77 refuses
  EXPECT_EQ(Swap("SN77"), "SN78");
  EXPECT_EQ(Exchange(write, written.size()), written);
  // The port stayed all along.
  EXPECT_EQ(lib_.Flush(port_, flushsel::kPresence), 0);
}

struct UnpluggingSwap : SimModuleTest {
  std::vector<std::string> ExtraOptions() const override {
    return {"--swap-gap", "300", "--swap-unplug"};
  }
};

// With --swap-unplug the port goes with the unit and comes back, a new terminal under the same
// name, with the next unit behind it.
TEST_F(UnpluggingSwap, ThePortGoesAndComesBackWithTheNextUnit) {
  const fs::path link = links_ + "/bench";
  const fs::path before = fs::read_symlink(link);
  ASSERT_EQ(kill(pid_, SIGUSR2), 0);
  EXPECT_TRUE(WaitFor([&] { return lib_.Flush(port_, flushsel::kPresence) != 0; }));
  std::error_code ec;
  ASSERT_TRUE(WaitFor([&] { return fs::read_symlink(link, ec) != before && !ec; }));
  lib_.Close(port_);
  PortNames names;
  int count = 0;
  ASSERT_EQ(list_.EnumSerialPorts(names, count), 1);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(names[0], "COM1");  // the same name keeps its number
  ASSERT_EQ(lib_.Open(port_), 0) << lib_.LastOpenErrorText(port_);
  ASSERT_EQ(lib_.SetLine(port_, linecode::kBaud9600, kMode8N1), 0);
  EXPECT_EQ(SerialOf(Exchange(kIdentify, 48)), "SN43");
}

struct TricklingModule : SimModuleTest {
  std::vector<std::string> ExtraOptions() const override { return {"--trickle", "3", "--log"}; }
};

// Each byte goes out as a piece of its own (its log shows every piece it wrote to the line); how
// the reader's reads divide them depends on how soon it reads, so the reads are not counted.
TEST_F(TricklingModule, SendsItsReplyAByteAtATime) {
  ASSERT_EQ(lib_.SetLine(port_, linecode::kBaud9600, kMode8N1), 0);
  EXPECT_EQ(Exchange(kIdentify, 48).size(), 48u);
  std::istringstream log(Logged());
  std::vector<std::string> sent;
  for (std::string line; std::getline(log, line);)
    if (line.rfind("->", 0) == 0) sent.push_back(line);
  ASSERT_EQ(sent.size(), 48u) << Logged();
  for (const std::string& piece : sent) EXPECT_EQ(piece.size(), 5u) << piece;  // "-> 4A"
}

struct NoisyModule : SimModuleTest {
  std::vector<std::string> ExtraOptions() const override { return {"--noise", "5"}; }
};

TEST_F(NoisyModule, SendsNoiseWithoutTheSettingsTagAndAnswersNothing) {
  ASSERT_EQ(lib_.SetLine(port_, linecode::kBaud9600, kMode8N1), 0);
  const std::vector<uint8_t> noise = Exchange(kReadSettings, 200);
  EXPECT_GE(noise.size(), 200u);
  EXPECT_EQ(std::count(noise.begin(), noise.end(), kReadSettings[2]), 0);
}

// A folder that others may write is no place to publish: the port list would ignore it. The
// module says so, and what to do.
TEST(SimModulePublishing, RefusesAFolderThatOthersMayWrite) {
  TempDir dir;
  const std::string profile = dir.path() + "Sim.ini";
  std::ofstream(profile) << "Head=170 85\r\n";
  const std::string shared = dir.path() + "shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  const std::string errors = dir.path() + "errors";
  const pid_t pid = Spawn({"--links-dir", shared, "--name", "m", profile}, errors);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_TRUE(fs::is_empty(shared));
  std::stringstream said;
  said << std::ifstream(errors).rdbuf();
  EXPECT_EQ(said.str(), "tesmar-simmodule: " + shared +
                            " may be written by group or others, so the port list ignores it: "
                            "remove it, or publish elsewhere with --links-dir\n");
}

}  // namespace
