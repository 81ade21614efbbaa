// The termios serial library on real pseudo-terminals.
#include "link/PosixSerial.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "LinkTestSupport.h"
#include "link/OpenError.h"
#include "link/PortListLinux.h"
#include "link/SerialParams.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"

using linktest::FixedPorts;
using linktest::Pty;
using linktest::WaitFor;
using OpenError = SerialLibrary::OpenError;

namespace {

constexpr int kPort = 3;
constexpr int kMax = 255;

class PosixSerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty_.ok()) GTEST_SKIP() << "no pseudo-terminal can be had here";
    ports_.Add(kPort, pty_.path());
    ASSERT_EQ(lib_.Open(kPort), 0) << lib_.LastOpenErrorText(kPort);
    EXPECT_EQ(lib_.LastOpenError(kPort), OpenError::None);
  }

  // Collects what the library reads within deadlineMs, until want bytes came.
  std::vector<uint8_t> ReadUpTo(size_t want, int deadlineMs = linktest::kEventDeadlineMs) {
    std::vector<uint8_t> got;
    uint8_t buffer[kMax];
    WaitFor([&] {
      const int n = lib_.Read(kPort, buffer, kMax);
      if (n > 0) got.insert(got.end(), buffer, buffer + n);
      return got.size() >= want;
    }, deadlineMs);
    return got;
  }

  Pty pty_;
  FixedPorts ports_;
  PosixSerialLibrary lib_{ports_};
};

TEST_F(PosixSerialTest, SetLineTakesEveryRateAndModeTheProgramUses) {
  using namespace linecode;
  const std::pair<int, speed_t> rates[] = {{kBaud1200, B1200},   {kBaud2400, B2400},
                                           {kBaud4800, B4800},   {kBaud9600, B9600},
                                           {kBaud19200, B19200}, {kBaud38400, B38400}};
  for (const auto& [code, speed] : rates)
    for (int data : {kData5, kData6, kData7, kData8})
      for (int stop : {kStop1, kStop2})
        for (int parity : {kParityNone, kParityEven, kParityOdd}) {
          const int mode = parity | data | stop;
          SCOPED_TRACE("baud code " + std::to_string(code) + ", mode " + std::to_string(mode));
          ASSERT_EQ(lib_.SetLine(kPort, code, mode), 0);
          // What the far side sees: a pseudo-terminal keeps the speed, the stop bits and the
          // odd flag, but always has 8 data bits and no parity (TermiosLine's own test checks
          // those).
          termios t{};
          ASSERT_EQ(tcgetattr(pty_.master(), &t), 0);
          EXPECT_EQ(cfgetospeed(&t), speed);
          EXPECT_EQ((t.c_cflag & CSTOPB) != 0, stop == kStop2);
          EXPECT_EQ((t.c_cflag & PARODD) != 0, parity == kParityOdd);
        }
}

TEST_F(PosixSerialTest, SetLineRefusesCodesOutsideTheTables) {
  using namespace linecode;
  const std::pair<int, int> bad[] = {{0, 3}, {8, 3}, {15, 3}, {kBaud9600, 0x10}, {kBaud9600, 0x23}};
  for (const auto& [baud, mode] : bad)
    EXPECT_NE(lib_.SetLine(kPort, baud, mode), 0) << baud << " " << mode;
  EXPECT_NE(lib_.SetLine(kPort + 1, kBaud9600, 3), 0);  // not open
}

TEST_F(PosixSerialTest, WriteAndReadCarryBytesBothWays) {
  ASSERT_EQ(lib_.SetLine(kPort, linecode::kBaud9600, 3), 0);
  const std::vector<uint8_t> request{0xAA, 0x00, 0x55, 0x01};
  EXPECT_EQ(lib_.Write(kPort, request.data(), 4), 4);
  EXPECT_EQ(pty_.Receive(4), request);  // no byte translated, the zero byte included

  std::vector<uint8_t> reply(48);
  for (size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<uint8_t>(i * 7 + 10);
  reply[5] = '\r';
  reply[6] = '\n';
  pty_.Send(reply);
  EXPECT_EQ(ReadUpTo(48), reply);
}

// A read never waits: the descriptor does not block, and the terminal hands over whatever has
// arrived (no minimum count, no timer), also after a line was set.
TEST_F(PosixSerialTest, ReadWithNothingWaitingGivesZeroWithoutWaiting) {
  ASSERT_EQ(lib_.SetLine(kPort, linecode::kBaud9600, 3), 0);
  const int fd = linktest::DescriptorOf(pty_.path());
  ASSERT_GE(fd, 0);
  EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(pty_.master(), &t), 0);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  EXPECT_EQ(t.c_lflag & ICANON, 0u);

  uint8_t buffer[kMax];
  EXPECT_EQ(lib_.Read(kPort, buffer, kMax), 0);
}

TEST_F(PosixSerialTest, PresenceTestDiscardsNothingAndFlushBothDoes) {
  pty_.Send({1, 2, 3});
  EXPECT_EQ(lib_.Flush(kPort, flushsel::kPresence), 0);
  EXPECT_EQ(ReadUpTo(3), (std::vector<uint8_t>{1, 2, 3}));

  pty_.Send({4, 5, 6});
  EXPECT_EQ(lib_.Flush(kPort, flushsel::kBoth), 0);
  EXPECT_TRUE(ReadUpTo(1, 100).empty());
  EXPECT_NE(lib_.Flush(kPort, 7), 0);
}

TEST_F(PosixSerialTest, HeldPortIsBusyForASecondOpener) {
  PosixSerialLibrary other(ports_);
  EXPECT_NE(other.Open(kPort), 0);
  EXPECT_EQ(other.LastOpenError(kPort), OpenError::Busy);
  EXPECT_EQ(other.LastOpenErrorText(kPort), "设备正被其他程序占用：" + pty_.path());

  EXPECT_NE(lib_.Open(kPort), 0);  // a second open here is refused too, the first stays
  EXPECT_EQ(lib_.LastOpenError(kPort), OpenError::Busy);
  const uint8_t byte = 0x42;
  EXPECT_EQ(lib_.Write(kPort, &byte, 1), 1);

  lib_.Close(kPort);
  EXPECT_EQ(other.Open(kPort), 0) << other.LastOpenErrorText(kPort);
  EXPECT_EQ(other.LastOpenError(kPort), OpenError::None);
}

TEST_F(PosixSerialTest, PresenceTestFailsOnceTheFarSideHasGone) {
  EXPECT_EQ(lib_.Flush(kPort, flushsel::kPresence), 0);
  pty_.CloseMaster();
  EXPECT_NE(lib_.Flush(kPort, flushsel::kPresence), 0);

  uint8_t buffer[kMax];
  const uint8_t byte = 1;
  EXPECT_LE(lib_.Read(kPort, buffer, kMax), 0);
  EXPECT_EQ(lib_.Write(kPort, &byte, 1), 0);
  EXPECT_NE(lib_.SetLine(kPort, linecode::kBaud9600, 3), 0);

  lib_.Close(kPort);
  EXPECT_LT(lib_.Read(kPort, buffer, kMax), 0);
  EXPECT_NE(lib_.Flush(kPort, flushsel::kPresence), 0);
}

// The worker reads and tests presence while the user-interface thread writes; a far side echoes.
TEST_F(PosixSerialTest, TwoThreadsShareOnePort) {
  constexpr size_t kTotal = 2000;
  std::vector<uint8_t> sent(kTotal);
  for (size_t i = 0; i < kTotal; ++i) sent[i] = static_cast<uint8_t>(i * 31);

  std::thread writer([&] {
    for (size_t at = 0; at < kTotal; at += 20) lib_.Write(kPort, sent.data() + at, 20);
  });
  std::vector<uint8_t> echoed;
  std::thread reader([&] {
    uint8_t buffer[kMax];
    WaitFor([&] {
      EXPECT_EQ(lib_.Flush(kPort, flushsel::kPresence), 0);
      const int n = lib_.Read(kPort, buffer, kMax);
      if (n > 0) echoed.insert(echoed.end(), buffer, buffer + n);
      return echoed.size() >= kTotal;
    });
  });
  size_t passed = 0;
  WaitFor([&] {
    const std::vector<uint8_t> chunk = pty_.Receive(1, 10);
    pty_.Send(chunk);
    passed += chunk.size();
    return passed >= kTotal;
  });
  writer.join();
  reader.join();
  EXPECT_EQ(echoed, sent);
}

// Opens that are refused, each with its cause and a sentence that names the device.
TEST(PosixSerialOpen, RefusalsNameTheirCause) {
  TempDir dir;
  const std::string missing = dir.path() + "ttyUSB7";
  const std::string plain = dir.path() + "plain";
  std::ofstream(plain) << "x";
  const std::string fifo = dir.path() + "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  FixedPorts ports;
  ports.Add(1, missing);
  ports.Add(2, plain);
  // Devices and files that are no serial terminal are refused before they are opened; the
  // controlling terminal and the pseudo-terminal multiplexer are terminals, but not serial ones.
  const std::string others[] = {fifo, "/dev/null", "/dev/ptmx", "/dev/tty"};
  for (int i = 0; i < 4; ++i) ports.Add(3 + i, others[i]);
  PosixSerialLibrary lib(ports);

  const struct {
    int port;
    OpenError error;
    std::string text;
  } rows[] = {
      {9, OpenError::Missing, "设备不存在：COM9"},  // not in the port list
      {1, OpenError::Missing, "设备不存在：" + missing},
      {2, OpenError::Other, "无法打开设备：" + plain + "（不是串口设备）"},
      {3, OpenError::Other, "无法打开设备：" + fifo + "（不是串口设备）"},
      {4, OpenError::Other, "无法打开设备：/dev/null（不是串口设备）"},
      {5, OpenError::Other, "无法打开设备：/dev/ptmx（不是串口设备）"},
      {6, OpenError::Other, "无法打开设备：/dev/tty（不是串口设备）"},
  };
  const bool noTty = access("/dev/tty", F_OK) != 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.port);
    if (row.port == 6 && noTty) continue;  // reported below
    EXPECT_NE(lib.Open(row.port), 0);
    EXPECT_EQ(lib.LastOpenError(row.port), row.error);
    EXPECT_EQ(lib.LastOpenErrorText(row.port), row.text);
    lib.Close(row.port);  // what the caller does after a refused open: harmless
  }
  if (noTty) GTEST_SKIP() << "the row of /dev/tty was left out: this machine has none";
}

// A published link leads to the terminal it led to when the ports were listed, or the port is
// not opened: its terminal went, and the number was given to another (the second pty stands
// for it), which belongs to whoever opened it.
TEST(PosixSerialOpen, APublishedLinkOpensOnlyTheTerminalItWasListedWith) {
  Pty first, second;
  if (!first.ok() || !second.ok()) GTEST_SKIP() << "no pseudo-terminal can be had here";
  TempDir dir;
  PortSources sources;
  sources.ttyClassDir = dir.path() + "no-class";
  sources.linksDir = dir.path() + "links";
  std::filesystem::create_directory(sources.linksDir);
  const std::string link = sources.linksDir + "/jig";
  std::filesystem::create_symlink(first.path(), link);
  PortListLinux list(sources);
  PosixSerialLibrary lib(list);
  PortNames names;
  int count = 0;
  ASSERT_EQ(list.EnumSerialPorts(names, count), 1);
  ASSERT_EQ(count, 1);
  const int port = PortNumberOf(names[0]);

  std::filesystem::create_symlink(second.path(), link + ".new");  // renamed into place
  std::filesystem::rename(link + ".new", link);
  EXPECT_NE(lib.Open(port), 0);
  EXPECT_EQ(lib.LastOpenError(port), OpenError::Missing);
  EXPECT_EQ(lib.LastOpenErrorText(port), "设备不存在：" + link);

  // Listed again, the link is the port of the terminal it leads to now.
  ASSERT_EQ(list.EnumSerialPorts(names, count), 1);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(lib.Open(PortNumberOf(names[0])), 0) << lib.LastOpenErrorText(port);
  lib.Close(PortNumberOf(names[0]));
}

// A terminal the user may not open: the sentence names its group when the group may read and
// write it, else says that only its owner may (tests/cli/faces_agree_test.cpp has every case).
TEST(PosixSerialOpen, PermissionSaysWhoMayOpen) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal can be had here";
  const std::string device = pty.path();
  const SerialLibrary::Access a = serialerr::AccessOf(device);
  ASSERT_TRUE(a.known);
  ASSERT_EQ(a.type, 'c');
  // A pseudo-terminal's group is tty, or the system's own where the terminals were mounted so.
  const std::string groupMay =
      a.systemGroup ? "：只有它的所有者和系统组“" + a.group + "”可以打开它（crw-rw---- " + a.owner +
                          " " + a.group + "）。请联系管理员把设备交给 dialout 等用户组，例如用一条 udev 规则。"
                    : "：用户必须属于“" + a.group + "”组，加入后需重新登录。";
  const struct {
    mode_t mode;
    std::string text;
  } cases[] = {
      {0660, "没有权限打开" + device + groupMay},
      {0600, "没有权限打开" + device + "：只有它的所有者“" + a.owner + "”可以打开它（crw------- " +
                 a.owner + " " + a.group + "）。请联系管理员把设备交给 dialout 等用户组，例如用一条 udev 规则。"},
  };
  FixedPorts ports;
  ports.Add(4, device);
  for (const auto& c : cases) {
    ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
    const std::string why = testplatform::RunAsOrdinaryUser([&] {
      PosixSerialLibrary lib(ports);
      EXPECT_NE(lib.Open(4), 0);
      EXPECT_EQ(lib.LastOpenError(4), OpenError::Permission);
      EXPECT_EQ(lib.LastOpenErrorText(4), c.text);
    });
    if (!why.empty()) GTEST_SKIP() << why;
  }
}

// Each cause has its sentence, in each language.
TEST(OpenErrorText, EachCauseHasItsSentence) {
  using Failure = SerialLibrary::OpenFailure;
  struct Case {
    Failure failure;
    const char* zh;
    const char* en;
  } cases[] = {
      {{OpenError::None, "/dev/ttyUSB0"}, "", ""},
      {{OpenError::Missing, "/dev/ttyUSB0"}, "设备不存在：/dev/ttyUSB0",
       "No such device: /dev/ttyUSB0"},
      {{OpenError::Busy, "/dev/ttyACM0"}, "设备正被其他程序占用：/dev/ttyACM0",
       "The device is in use by another program: /dev/ttyACM0"},
      {{OpenError::Permission, "/dev/ttyS0", {true, "root", "dialout", false, 'c', 0660}},
       "没有权限打开/dev/ttyS0：用户必须属于“dialout”组，加入后需重新登录。",
       "No permission to open /dev/ttyS0: the user must belong to the group “dialout” and log in "
       "again after joining it."},
      {{OpenError::Permission, "/dev/ttyS0"}, "没有权限打开/dev/ttyS0：请检查设备的访问权限。",
       "No permission to open /dev/ttyS0: check the device's access rights."},
      {{OpenError::Other, "/dev/ttyS0", {}, "I/O error"}, "无法打开设备：/dev/ttyS0（I/O error）",
       "Cannot open the device: /dev/ttyS0 (I/O error)"},
      {{OpenError::Other, "/dev/null", {}, "", true}, "无法打开设备：/dev/null（不是串口设备）",
       "Cannot open the device: /dev/null (not a serial device)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serialerr::Describe(c.failure, text::Lang::Zh), c.zh);
    EXPECT_EQ(serialerr::Describe(c.failure, text::Lang::En), c.en);
  }
  EXPECT_EQ(serialerr::FromErrno(EACCES), OpenError::Permission);
  EXPECT_EQ(serialerr::FromErrno(EBUSY), OpenError::Busy);
  EXPECT_EQ(serialerr::FromErrno(ENOENT), OpenError::Missing);
}

}  // namespace
