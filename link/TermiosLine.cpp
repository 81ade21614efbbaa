/*
 * Maps the library's baud codes and mode word onto termios. Apply checks both codes before it
 * touches t, then sets raw mode, data bits, stop bits, parity and both speeds.
 */
#include "link/TermiosLine.h"

#include "link/SerialParams.h"

namespace termline {

speed_t SpeedOf(int baudCode) {
  using namespace linecode;
  switch (baudCode) {
    case kBaud1200: return B1200;
    case kBaud2400: return B2400;
    case kBaud4800: return B4800;
    case kBaud9600: return B9600;
    case kBaud19200: return B19200;
    case kBaud38400: return B38400;
    default: return B0;
  }
}

void MakeRaw(termios& t) {
  cfmakeraw(&t);
  // cfmakeraw clears IXON but not these flags, so software flow control on input and the parity
  // check of input bytes are turned off here.
  t.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY | INPCK);
  // No RTS/CTS flow control, and no hangup of the modem lines when the port is closed.
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | HUPCL);
  // CLOCAL ignores the modem status lines, and CREAD turns the receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  // With VMIN and VTIME both 0, a read returns at once, empty when nothing has arrived.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

namespace {

tcflag_t DataBitsFlag(int code) {
  using namespace linecode;
  switch (code) {
    case kData5: return CS5;
    case kData6: return CS6;
    case kData7: return CS7;
    // Any code that is not one of the three smaller sizes gives 8 data bits.
    default: return CS8;
  }
}

}  // namespace

bool Apply(int baudCode, int mode, termios& t) {
  using namespace linecode;
  const speed_t speed = SpeedOf(baudCode);
  // Every check comes before MakeRaw, so a false return leaves t as it was.
  if (speed == B0) return false;
  if ((mode & ~(kDataBitsMask | kStopBitsMask | kParityMask)) != 0) return false;
  const int parity = mode & kParityMask;
  if (parity != kParityNone && parity != kParityEven && parity != kParityOdd) return false;

  MakeRaw(t);
  // The old size, stop bits and parity bits are cleared first so that the flags ORed in below are
  // the only ones left.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD);
  t.c_cflag |= DataBitsFlag(mode & kDataBitsMask);
  if ((mode & kStopBitsMask) == kStop2) t.c_cflag |= CSTOPB;
  if (parity == kParityEven) t.c_cflag |= PARENB;
  if (parity == kParityOdd) t.c_cflag |= PARENB | PARODD;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  return true;
}

}  // namespace termline
