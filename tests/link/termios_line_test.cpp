// The serial library's line codes in termios terms: the settings for every code, from a line
// that had flow control, echo and line editing on, and from one that had nothing set.
#include "link/TermiosLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/SerialParams.h"

namespace {

using namespace linecode;

// What a terminal left in its usual cooked state looks like, with hardware and software flow
// control, and parity, stop-bit and data-bit flags that no code asks for all at once.
termios BusyLine() {
  termios t{};
  t.c_iflag = ICRNL | IXON | IXOFF | IXANY | INPCK | ISTRIP | BRKINT | IGNCR | INLCR | PARMRK;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS5 | CSTOPB | PARENB | PARODD | CRTSCTS | HUPCL;
  t.c_lflag = ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 5;
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  return t;
}

TEST(TermiosLine, EveryRateDataBitsParityAndStopBits) {
  const struct {
    int code;
    speed_t speed;
  } rates[] = {{kBaud1200, B1200}, {kBaud2400, B2400},   {kBaud4800, B4800},
               {kBaud9600, B9600}, {kBaud19200, B19200}, {kBaud38400, B38400}};
  const struct {
    int code;
    tcflag_t size;
  } data[] = {{kData5, CS5}, {kData6, CS6}, {kData7, CS7}, {kData8, CS8}};
  const struct {
    int code;
    bool enabled, odd;
  } parities[] = {{kParityNone, false, false}, {kParityEven, true, false}, {kParityOdd, true, true}};
  const struct {
    int code;
    bool two;
  } stops[] = {{kStop1, false}, {kStop2, true}};
  const struct {
    const char* name;
    termios line;
  } starts[] = {{"busy line", BusyLine()}, {"bare line", termios{}}};

  for (const auto& start : starts)
    for (const auto& r : rates)
      for (const auto& d : data)
        for (const auto& p : parities)
          for (const auto& s : stops) {
            const int mode = p.code | d.code | s.code;
            SCOPED_TRACE(std::string(start.name) + ", baud code " + std::to_string(r.code) +
                         ", mode " + std::to_string(mode));
            termios t = start.line;
            ASSERT_TRUE(termline::Apply(r.code, mode, t));
            EXPECT_EQ(cfgetispeed(&t), r.speed);
            EXPECT_EQ(cfgetospeed(&t), r.speed);
            EXPECT_EQ(t.c_cflag & CSIZE, d.size);
            EXPECT_EQ((t.c_cflag & CSTOPB) != 0, s.two);
            EXPECT_EQ((t.c_cflag & PARENB) != 0, p.enabled);
            EXPECT_EQ((t.c_cflag & PARODD) != 0, p.odd);
            // Raw: the receiver on, the modem lines and every kind of flow control ignored, no
            // byte changed or held back on its way in or out, and a read returns at once.
            EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
            EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0u);
            EXPECT_EQ(t.c_iflag, 0u);
            EXPECT_EQ(t.c_oflag & OPOST, 0u);
            EXPECT_EQ(t.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
            EXPECT_EQ(t.c_cc[VMIN], 0);
            EXPECT_EQ(t.c_cc[VTIME], 0);
          }
}

TEST(TermiosLine, CodesOutsideTheTablesLeaveTheLineAlone) {
  const struct {
    int baud, mode;
  } refused[] = {
      {0, 3}, {8, 3}, {11, 3}, {15, 3}, {-1, 3},  // baud codes between and beyond the table
      {kBaud9600, 0x10 | 3},                      // the parity mask's other value
      {kBaud9600, 0x20 | 3},                      // a bit outside every mask
      {kBaud9600, -1},
  };
  for (const auto& c : refused) {
    const termios before = BusyLine();
    termios t = before;
    EXPECT_FALSE(termline::Apply(c.baud, c.mode, t)) << c.baud << " " << c.mode;
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0) << c.baud << " " << c.mode;
  }
}

}  // namespace
