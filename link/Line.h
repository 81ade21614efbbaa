#pragma once
// The serial line in plain numbers, the tables of the values it takes, and the serial library's
// codes for them. The one form in which the window, the module library and the command-line tool
// hold a line.
#include <cstdint>
#include <string>
#include <string_view>

#include "link/SerialParams.h"

namespace modlink {

// The serial rates of the line and of the module, in the order in which a search tries them.
constexpr int kRateCount = 6;
constexpr int32_t kRates[kRateCount] = {1200, 2400, 4800, 9600, 19200, 38400};
// The parities, in the order in which a search tries them.
constexpr int kParityCount = 3;
constexpr const char* kParityNames[kParityCount] = {"None", "Even", "Odd"};
constexpr int kDataBitsCount = 4;
constexpr int32_t kDataBits[kDataBitsCount] = {5, 6, 7, 8};
constexpr int kStopBitsCount = 2;
constexpr int32_t kStopBits[kStopBitsCount] = {1, 2};

// Index of a value in its table, or -1.
int RateIndex(int32_t rate);
int DataBitsIndex(int32_t dataBits);
int StopBitsIndex(int32_t stopBits);
// Index of "None", "Even" or "Odd", letters in any case; -1 for any other text.
int ParityIndex(std::string_view text);
// The name of parity index 0..2; empty for any other index.
std::string ParityName(int index);

struct Line {
  int32_t baud = 9600;  // one of kRates
  int dataBits = 8;     // 5..8
  int parity = 0;       // index in kParityNames
  int stopBits = 1;     // 1 or 2
  bool operator==(const Line& o) const {
    return baud == o.baud && dataBits == o.dataBits && parity == o.parity && stopBits == o.stopBits;
  }
  bool operator!=(const Line& o) const { return !(*this == o); }
};

// The serial library's codes for a line; false when a value lies outside its table.
bool LineCodes(const Line& line, SerialParams& codes);
// The line that the serial library's codes stand for; false when a code is none of the table's.
bool LineOfCodes(const SerialParams& codes, Line& line);
// "9600 8N1" style text: rate, data bits, parity letter, stop bits.
std::string LineText(const Line& line);
// The time that one character takes on the line, in ms: its start, data, parity and stop bits.
double CharMs(const Line& line);

// The serial library's code of one value; false, the code untouched, for a value outside its
// table.
bool BaudCodeOf(int32_t baud, int32_t& code);
bool DataBitsCodeOf(int32_t dataBits, int32_t& code);
bool ParityCodeOf(int parityIndex, int32_t& code);
bool StopBitsCodeOf(int32_t stopBits, int32_t& code);

}  // namespace modlink
