// The serial library's codes in Win32 terms: the DCB for every code, the timeouts, and the
// causes of failed opens.
#include "link/Win32Line.h"

#include <gtest/gtest.h>

#include "link/SerialParams.h"

namespace {

using namespace linecode;
using OpenError = SerialLibrary::OpenError;

// Crosses every rate with every data-bit, parity and stop-bit code, 6 × 4 × 3 × 2 = 144 cases, and
// checks each DCB field that FillDcb sets from them.
TEST(Dcb, EveryRateDataBitsParityAndStopBits) {
  const struct {
    int code;
    DWORD rate;
  } rates[] = {{kBaud1200, 1200}, {kBaud2400, 2400},   {kBaud4800, 4800},
               {kBaud9600, 9600}, {kBaud19200, 19200}, {kBaud38400, 38400}};
  const struct {
    int code;
    BYTE bits;
  } data[] = {{kData5, 5}, {kData6, 6}, {kData7, 7}, {kData8, 8}};
  const struct {
    int code;
    BYTE parity;
  } parities[] = {{kParityNone, NOPARITY}, {kParityEven, EVENPARITY}, {kParityOdd, ODDPARITY}};
  const struct {
    int code;
    BYTE stop;
  } stops[] = {{kStop1, ONESTOPBIT}, {kStop2, TWOSTOPBITS}};

  for (const auto& r : rates)
    for (const auto& d : data)
      for (const auto& p : parities)
        for (const auto& s : stops) {
          // The codes sit in separate bit fields joined by OR, so one mode carries one of each;
          // the trace names the rate and the joined mode, so a failure can be told apart among the
          // 144.
          const int mode = p.code | d.code | s.code;
          SCOPED_TRACE(std::to_string(r.rate) + " mode " + std::to_string(mode));
          DCB dcb{};
          // Every flow-control switch starts on, so the checks below prove that FillDcb turns each
          // one off, not merely that a zeroed DCB stayed zero.
          dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX =
              TRUE;  // a line with flow control
          dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
          dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
          ASSERT_TRUE(win32line::FillDcb(r.code, mode, dcb));
          EXPECT_EQ(dcb.DCBlength, sizeof dcb);
          EXPECT_EQ(dcb.BaudRate, r.rate);
          EXPECT_EQ(dcb.ByteSize, d.bits);
          EXPECT_EQ(dcb.Parity, p.parity);
          // fParity has to follow the parity code: on for even and odd, off for none.
          EXPECT_EQ(dcb.fParity != 0, p.code != kParityNone);
          EXPECT_EQ(dcb.StopBits, s.stop);
          EXPECT_TRUE(dcb.fBinary);
          // Flow control off, whatever the line had.
          EXPECT_FALSE(dcb.fOutxCtsFlow || dcb.fOutxDsrFlow || dcb.fOutX || dcb.fInX ||
                       dcb.fDsrSensitivity);
          // RTS and DTR end up held steadily on, not left under the handshake set above.
          EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
          EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
          EXPECT_FALSE(dcb.fAbortOnError);
        }
}

// A refused code must make FillDcb return false before it writes anything, so the marker rate 4711
// has to survive every case.
TEST(Dcb, CodesOutsideTheTablesLeaveTheLineAlone) {
  const struct {
    int baud, mode;
  } refused[] = {
      {0, 3},
      {8, 3},
      {11, 3},
      {15, 3},
      {-1, 3},                // baud codes between and beyond the table
      {kBaud9600, 0x10 | 3},  // the parity mask's other value
      {kBaud9600, 0x20 | 3},  // a bit outside every mask
      {kBaud9600, -1},
  };
  for (const auto& c : refused) {
    DCB dcb{};
    dcb.BaudRate = 4711;
    EXPECT_FALSE(win32line::FillDcb(c.baud, c.mode, dcb)) << c.baud << " " << c.mode;
    EXPECT_EQ(dcb.BaudRate, 4711u);
  }
}

// A read interval of MAXDWORD with both total read terms zero is the Win32 setting under which a
// read returns at once with whatever is buffered, even nothing; the argument, here 1000, becomes
// the write's total timeout in milliseconds.
TEST(Timeouts, ReadsReturnAtOnceAndWritesGiveUp) {
  const COMMTIMEOUTS t = win32line::ReadAtOnce(1000);
  EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 1000u);
}

// Several system codes fold into each reason; a general failure and an invalid name give Other.
TEST(OpenErrors, MapToTheReasonsTheWindowNames) {
  const struct {
    DWORD error;
    OpenError reason;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, OpenError::Missing},
      {ERROR_PATH_NOT_FOUND, OpenError::Missing},
      {ERROR_DEV_NOT_EXIST, OpenError::Missing},
      {ERROR_DEVICE_NOT_CONNECTED, OpenError::Missing},
      {ERROR_ACCESS_DENIED, OpenError::Busy},  // a port that another program holds
      {ERROR_SHARING_VIOLATION, OpenError::Busy},
      {ERROR_BUSY, OpenError::Busy},
      {ERROR_PRIVILEGE_NOT_HELD, OpenError::Permission},
      {ERROR_GEN_FAILURE, OpenError::Other},
      {ERROR_INVALID_NAME, OpenError::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(win32line::OpenErrorOf(c.error), c.reason) << c.error;
  // Only that some text comes back is checked, not its wording.
  EXPECT_FALSE(win32line::ErrorText(ERROR_FILE_NOT_FOUND).empty());
}

}  // namespace
