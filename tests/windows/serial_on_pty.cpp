// The Windows serial library under Wine, on a pseudo-terminal whose far side (tesmar-ptypeer,
// started by with_peer.sh) reports the line as the terminal's settings stand. The port number
// comes in TESMAR_PEER_PORT; without it the tests are skipped.
//
// A pseudo-terminal carries the rate and the stop bits and keeps the odd/even flag, but the
// kernel keeps it at 8 data bits and without parity enabled, whatever is asked: those two cannot
// be seen from the far side, and the DCB table (win32_line_test) covers them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "link/SerialParams.h"
#include "link/Win32Serial.h"

namespace {

using namespace linecode;

// The peer's port as the system's list would give it.
class PeerPort : public PortEnumerator {
 public:
  explicit PeerPort(int number) : number_(number) {}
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

int PeerNumber() {
  const char* value = std::getenv("TESMAR_PEER_PORT");
  return value != nullptr ? std::atoi(value) : 0;
}

class SerialOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    if (port_ == 0) GTEST_SKIP() << "no peer: run through with_peer.sh";
    ASSERT_EQ(lib_.Open(port_), 0) << lib_.LastOpenErrorText(port_);
  }
  void TearDown() override { lib_.Close(port_); }

  // Sends the bytes and reads until the answer ends in a line end, for at most 5 s.
  std::string Ask(const std::string& bytes) {
    EXPECT_EQ(lib_.Write(port_, reinterpret_cast<const uint8_t*>(bytes.data()),
                         static_cast<int>(bytes.size())),
              static_cast<int>(bytes.size()));
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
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

  const int port_ = PeerNumber();
  PeerPort ports_{port_};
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

TEST_F(SerialOnPty, OpenTwiceInOneProgramIsBusy) {
  EXPECT_EQ(lib_.Open(port_), -1);
  EXPECT_EQ(lib_.LastOpenError(port_), SerialLibrary::OpenError::Busy);
  EXPECT_EQ(lib_.LastOpenErrorText(port_),
            "设备正被其他程序占用：\\\\.\\COM" + std::to_string(port_));
}

// Last: the peer goes away as the simulated module does when unplugged.
TEST_F(SerialOnPty, UnpluggedPortFailsThePresenceTestAndEveryReadAndWrite) {
  ASSERT_EQ(lib_.SetLine(port_, kBaud9600, kData8), 0);
  const uint8_t hangUp = '!';
  ASSERT_EQ(lib_.Write(port_, &hangUp, 1), 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (lib_.Flush(port_, flushsel::kPresence) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(lib_.Flush(port_, flushsel::kPresence), 0);
  uint8_t buffer[255];
  EXPECT_LE(lib_.Read(port_, buffer, sizeof buffer), 0);
  EXPECT_LT(lib_.Write(port_, reinterpret_cast<const uint8_t*>("x"), 1), 1);
  lib_.Close(port_);
  EXPECT_EQ(lib_.Open(port_), -1);  // the port is gone
}

TEST(SerialOpen, NoSuchPortIsMissing) {
  PeerPort ports(250);
  Win32SerialLibrary lib(ports);
  EXPECT_EQ(lib.Open(250), -1);
  EXPECT_EQ(lib.LastOpenError(250), SerialLibrary::OpenError::Missing);
  EXPECT_EQ(lib.Open(7), -1);  // not listed
  EXPECT_EQ(lib.LastOpenErrorText(7), "设备不存在：COM7");
}

}  // namespace
