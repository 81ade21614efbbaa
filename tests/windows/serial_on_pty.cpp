// The Windows serial library under Wine, on pseudo-terminals of the Linux build's programs that
// with_far_side.sh makes Wine's COM ports: tesmar-ptypeer (TESMAR_PEER_PORT), which reports the
// line as the terminal's settings stand, and the simulated module (TESMAR_SIM_PORT), which
// answers requests and is pulled out on request. Without them the tests are skipped.
//
// A pseudo-terminal carries the rate and the stop bits and keeps the odd/even flag, but the
// kernel keeps it at 8 data bits and without parity enabled, whatever is asked: those two cannot
// be seen from the far side, and the DCB table (win32_line_test) covers them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "config/ExeDir.h"
#include "config/ModuleProfile.h"
#include "link/Protocol.h"
#include "link/SerialParams.h"
#include "link/Win32Serial.h"

namespace {

using namespace linecode;

// One port as the system's list would give it.
class OnePort : public PortEnumerator {
 public:
  explicit OnePort(int number) : number_(number) {}
  int EnumSerialPorts(PortNames& names, int& count) override {
    names[0] = "COM" + std::to_string(number_);
    count = 1;
    return 1;
  }
  bool FindPort(int port, PortInfo& info) const override {
    if (port != number_) return false;
    info.path = "\\\\.\\COM" + std::to_string(port);
    return true;
  }

 private:
  int number_;
};

int PortFrom(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? std::atoi(value) : 0;
}

// Waits up to the deadline for the condition, looking every few milliseconds.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A WaitReadable of a minute on a thread of its own, which only what the test does ends: the
// bounds below only catch a wait that hangs. It counts its looks at the stop condition.
struct LongWait {
  LongWait(SerialLibrary& lib, int port)
      : thread([this, &lib, port] {
          result = lib.WaitReadable(port, 60000, [this] {
            ++looks;
            return stop.load();
          });
          done = true;
        }) {}
  ~LongWait() { thread.join(); }
  bool Looked(int times) {
    return WaitFor([&] { return looks.load() >= times; }, std::chrono::seconds(60));
  }
  bool Ended() {
    return WaitFor([&] { return done.load(); }, std::chrono::seconds(60));
  }

  std::atomic<bool> stop{false};
  std::atomic<int> looks{0};
  std::atomic<int> result{2};
  std::atomic<bool> done{false};
  std::thread thread;  // last: it starts once the rest is there
};

class SerialOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    if (port_ == 0) GTEST_SKIP() << "no peer: run through with_far_side.sh";
    ASSERT_EQ(lib_.Open(port_), 0) << lib_.LastOpenErrorText(port_);
  }
  void TearDown() override { lib_.Close(port_); }

  // Sends the bytes and gives the answer.
  std::string Ask(const std::string& bytes) {
    Send(bytes);
    return Answer();
  }
  void Send(const std::string& bytes) {
    EXPECT_EQ(lib_.Write(port_, reinterpret_cast<const uint8_t*>(bytes.data()),
                         static_cast<int>(bytes.size())),
              static_cast<int>(bytes.size()));
  }
  // Reads until the answer ends in a line end, for at most a minute (a fault, not a busy
  // machine, reaches that).
  std::string Answer() {
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((answer.empty() || answer.back() != '\n') &&
           std::chrono::steady_clock::now() < deadline) {
      uint8_t buffer[255];
      const int n = lib_.Read(port_, buffer, sizeof buffer);
      if (n > 0)
        answer.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return answer;
  }

  const int port_ = PortFrom("TESMAR_PEER_PORT");
  OnePort ports_{port_};
  Win32SerialLibrary lib_{ports_};
};

TEST_F(SerialOnPty, TheFarSideSeesRateStopBitsAndTheOddFlag) {
  const struct {
    int baud;
    int mode;
    const char* seen;  // baud, stop bits, odd; parity enabled and data bits as the pty keeps them
  } cases[] = {
      {kBaud1200, kData8 | kParityNone | kStop1, "1200 1 0 0 8\n"},
      {kBaud2400, kData7 | kParityEven | kStop1, "2400 1 0 0 8\n"},
      {kBaud4800, kData8 | kParityOdd | kStop2, "4800 2 1 0 8\n"},
      {kBaud9600, kData8 | kParityNone | kStop2, "9600 2 0 0 8\n"},
      {kBaud19200, kData5 | kParityOdd | kStop1, "19200 1 1 0 8\n"},
      {kBaud38400, kData6 | kParityEven | kStop2, "38400 2 0 0 8\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seen);
    ASSERT_EQ(lib_.SetLine(port_, c.baud, c.mode), 0);
    EXPECT_EQ(Ask("?"), c.seen);
  }
  EXPECT_NE(lib_.SetLine(port_, 11, kData8), 0);  // no such baud code
}

TEST_F(SerialOnPty, BytesBothWaysFlushAndPresence) {
  ASSERT_EQ(lib_.SetLine(port_, kBaud9600, kData8), 0);
  EXPECT_EQ(Ask("hello\n"), "hello\n");
  uint8_t buffer[255];
  EXPECT_EQ(lib_.Read(port_, buffer, sizeof buffer), 0);  // nothing waiting: at once
  EXPECT_EQ(lib_.Flush(port_, flushsel::kPresence), 0);
  EXPECT_EQ(lib_.Flush(port_, flushsel::kBoth), 0);
  EXPECT_EQ(lib_.Flush(port_, 3), -1);
}

// A wait ends on a Wake only once its stop condition holds; until then it looks and goes on, and
// bytes end it, to be read whole.
TEST_F(SerialOnPty, AWaitLooksAtItsStopOnWakeAndEndsOnBytes) {
  ASSERT_EQ(lib_.SetLine(port_, kBaud9600, kData8), 0);
  {
    LongWait wait(lib_, port_);
    ASSERT_TRUE(wait.Looked(1));
    lib_.Wake(port_);
    ASSERT_TRUE(wait.Looked(2));
    // A silent line leaves the wait alone: it never looks again by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(wait.looks, 2);
    EXPECT_FALSE(wait.done);
    Send("hi\n");  // the far side sends it back, while the wait's read is outstanding
    ASSERT_TRUE(wait.Ended());
    EXPECT_EQ(wait.result, 1);
    EXPECT_EQ(Answer(), "hi\n");
  }
  {
    LongWait wait(lib_, port_);
    ASSERT_TRUE(wait.Looked(1));
    wait.stop = true;
    lib_.Wake(port_);
    ASSERT_TRUE(wait.Ended());
    EXPECT_EQ(wait.result, 0);
    EXPECT_EQ(wait.looks, 2);
  }
  // A Wake with no wait under way is kept for the next one, which looks again at once.
  lib_.Wake(port_);
  {
    LongWait wait(lib_, port_);
    ASSERT_TRUE(wait.Looked(2));
    wait.stop = true;
    lib_.Wake(port_);
    ASSERT_TRUE(wait.Ended());
    EXPECT_EQ(wait.result, 0);
  }
  uint8_t buffer[16];
  EXPECT_EQ(lib_.Read(port_, buffer, sizeof buffer), 0);
}

// Closing the port from another thread ends a wait under way, and lets the device go.
TEST_F(SerialOnPty, CloseEndsAWaitUnderWay) {
  {
    LongWait wait(lib_, port_);
    ASSERT_TRUE(wait.Looked(1));
    lib_.Close(port_);
    ASSERT_TRUE(wait.Ended());
    EXPECT_LT(wait.result, 0);
  }
  EXPECT_LT(lib_.WaitReadable(port_, 60000, {}), 0);
  lib_.Wake(port_);  // harmless on a closed port
  ASSERT_EQ(lib_.Open(port_), 0) << lib_.LastOpenErrorText(port_);
  ASSERT_EQ(lib_.SetLine(port_, kBaud9600, kData8), 0);
  EXPECT_EQ(lib_.WaitReadable(port_, 0, {}), 0);  // nothing there
  EXPECT_EQ(Ask("again\n"), "again\n");
}

TEST_F(SerialOnPty, OpenTwiceInOneProgramIsBusy) {
  EXPECT_EQ(lib_.Open(port_), -1);
  EXPECT_EQ(lib_.LastOpenError(port_), SerialLibrary::OpenError::Busy);
  EXPECT_EQ(lib_.LastOpenErrorText(port_),
            "设备正被其他程序占用：\\\\.\\COM" + std::to_string(port_));
}

// The simulated module answers a real request; pulled out (its SIGUSR1), the presence test
// fails, and so do reads and writes, without blocking.
TEST(SimulatedModule, AnswersAndOnceUnpluggedFailsEveryCall) {
  const int port = PortFrom("TESMAR_SIM_PORT");
  const char* unplug = std::getenv("TESMAR_SIM_UNPLUG");
  if (port == 0 || unplug == nullptr)
    GTEST_SKIP() << "no simulated module: run through with_far_side.sh";
  ModuleProfile profile;
  ASSERT_TRUE(cfg::ReadModuleProfile(GetExeDir() + "ORV-T433.ini", profile));
  OnePort ports(port);
  Win32SerialLibrary lib(ports);
  ASSERT_EQ(lib.Open(port), 0) << lib.LastOpenErrorText(port);
  ASSERT_EQ(lib.SetLine(port, kBaud9600, kData8 | kParityNone | kStop1), 0);

  const proto::Bytes request = proto::BuildIdentifyRequest(profile);
  ASSERT_EQ(lib.Flush(port, flushsel::kBoth), 0);
  ASSERT_EQ(lib.Write(port, request.data(), static_cast<int>(request.size())),
            static_cast<int>(request.size()));
  uint8_t reply[255];
  EXPECT_TRUE(
      WaitFor([&] { return lib.Read(port, reply, sizeof reply) > 0; }, std::chrono::seconds(60)));
  EXPECT_EQ(lib.Flush(port, flushsel::kPresence), 0);

  std::ofstream(std::filesystem::u8path(unplug)) << "now";
  EXPECT_TRUE(
      WaitFor([&] { return lib.Flush(port, flushsel::kPresence) != 0; }, std::chrono::seconds(60)));
  EXPECT_LE(lib.Read(port, reply, sizeof reply), 0);
  EXPECT_LT(lib.WaitReadable(port, 60000, {}), 0);  // at once, not after the minute
  EXPECT_LT(lib.Write(port, request.data(), static_cast<int>(request.size())),
            static_cast<int>(request.size()));
  lib.Close(port);
}

TEST(SerialOpen, NoSuchPortIsMissing) {
  OnePort ports(250);
  Win32SerialLibrary lib(ports);
  EXPECT_EQ(lib.Open(250), -1);
  EXPECT_EQ(lib.LastOpenError(250), SerialLibrary::OpenError::Missing);
  EXPECT_EQ(lib.Open(7), -1);  // not listed
  EXPECT_EQ(lib.LastOpenErrorText(7), "设备不存在：COM7");
}

}  // namespace
