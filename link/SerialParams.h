#pragma once
#include <cstdint>

// The port number and the serial library's codes for the line.
struct SerialParams {
  int32_t port = 0;
  int32_t baudCode = 0;      // 7 1200, 9 2400, 10 4800, 12 9600, 13 19200, 14 38400
  int32_t dataBitsCode = 0;  // 0..3 = 5..8 data bits
  int32_t stopBitsCode = 0;  // 0 one stop bit, 4 two
  int32_t parityCode = 0;    // 0 None, 0x18 Even, 0x08 Odd

  // The mode word that the serial library's set-line operation takes.
  int32_t Mode() const { return parityCode | dataBitsCode | stopBitsCode; }
};

namespace linecode {
constexpr int32_t kBaud1200 = 7, kBaud2400 = 9, kBaud4800 = 10, kBaud9600 = 12, kBaud19200 = 13,
                  kBaud38400 = 14;
constexpr int32_t kData5 = 0, kData6 = 1, kData7 = 2, kData8 = 3;
constexpr int32_t kStop1 = 0, kStop2 = 4;
constexpr int32_t kParityNone = 0, kParityEven = 0x18, kParityOdd = 0x08;
constexpr int32_t kDataBitsMask = 0x03, kStopBitsMask = 0x04, kParityMask = 0x18;
// The codes of 5, 6, 7 and 8 data bits, and of 1 and 2 stop bits, in that order.
constexpr int32_t kDataBitsCodes[] = {kData5, kData6, kData7, kData8};
constexpr int32_t kStopBitsCodes[] = {kStop1, kStop2};
}  // namespace linecode
