/*
 * Converts a serial line between plain numbers, indexes in the tables of Line.h and the serial
 * library's codes. Each code table is aligned index by index with its value table, so a value's
 * index picks its code and a code's index picks its value. LineCodes and LineOfCodes convert all
 * four fields at once and report failure if any one fails.
 */
#include "link/Line.h"

#include "config/KeyValue.h"

namespace modlink {
namespace {

// Must stay in the order of kRates, and kParityCodes in the order of kParityNames, because a
// value's index is used directly as its code's index.
constexpr int32_t kBaudCodes[kRateCount] = {linecode::kBaud1200,  linecode::kBaud2400,
                                            linecode::kBaud4800,  linecode::kBaud9600,
                                            linecode::kBaud19200, linecode::kBaud38400};
constexpr int32_t kParityCodes[kParityCount] = {linecode::kParityNone, linecode::kParityEven,
                                                linecode::kParityOdd};
// Letters in the order of kParityNames, so parity index 1 prints as 'E'.
constexpr char kParityLetters[] = "NEO";

// Linear search that returns the first match, or -1.
template <typename T, int N>
int IndexIn(const T (&table)[N], T value) {
  for (int i = 0; i < N; ++i)
    if (table[i] == value) return i;
  return -1;
}

template <int N>
bool CodeAt(const int32_t (&codes)[N], int index, int32_t& code) {
  // Rejects the -1 from a failed index lookup as well as any other out-of-range index.
  if (index < 0 || index >= N) return false;
  code = codes[index];
  return true;
}

}  // namespace

int RateIndex(int32_t rate) { return IndexIn(kRates, rate); }
int DataBitsIndex(int32_t dataBits) { return IndexIn(kDataBits, dataBits); }
int StopBitsIndex(int32_t stopBits) { return IndexIn(kStopBits, stopBits); }

int ParityIndex(std::string_view text) {
  for (int i = 0; i < kParityCount; ++i)
    if (cfg::EqualsIgnoringCase(text, kParityNames[i])) return i;
  return -1;
}

std::string ParityName(int index) {
  return index >= 0 && index < kParityCount ? kParityNames[index] : "";
}

bool BaudCodeOf(int32_t baud, int32_t& code) { return CodeAt(kBaudCodes, RateIndex(baud), code); }
bool DataBitsCodeOf(int32_t dataBits, int32_t& code) {
  return CodeAt(linecode::kDataBitsCodes, DataBitsIndex(dataBits), code);
}
bool ParityCodeOf(int parityIndex, int32_t& code) { return CodeAt(kParityCodes, parityIndex, code); }
bool StopBitsCodeOf(int32_t stopBits, int32_t& code) {
  return CodeAt(linecode::kStopBitsCodes, StopBitsIndex(stopBits), code);
}

bool LineCodes(const Line& line, SerialParams& codes) {
  // Works on a copy so that a failure part way through leaves the caller's codes untouched.
  SerialParams c = codes;
  if (!BaudCodeOf(line.baud, c.baudCode) || !DataBitsCodeOf(line.dataBits, c.dataBitsCode) ||
      !ParityCodeOf(line.parity, c.parityCode) || !StopBitsCodeOf(line.stopBits, c.stopBitsCode)) {
    return false;
  }
  codes = c;
  return true;
}

bool LineOfCodes(const SerialParams& codes, Line& line) {
  const int rate = IndexIn(kBaudCodes, codes.baudCode);
  const int data = IndexIn(linecode::kDataBitsCodes, codes.dataBitsCode);
  const int parity = IndexIn(kParityCodes, codes.parityCode);
  const int stop = IndexIn(linecode::kStopBitsCodes, codes.stopBitsCode);
  if (rate < 0 || data < 0 || parity < 0 || stop < 0) return false;
  // Parity is kept as its table index, not as a code or a name.
  line = Line{kRates[rate], kDataBits[data], parity, kStopBits[stop]};
  return true;
}

std::string LineText(const Line& line) {
  const char parity =
      line.parity >= 0 && line.parity < kParityCount ? kParityLetters[line.parity] : '?';
  return std::to_string(line.baud) + " " + std::to_string(line.dataBits) + parity +
         std::to_string(line.stopBits);
}

double CharMs(const Line& line) {
  // One start bit, plus a parity bit unless parity is None. For 9600 8N1 that is 10 bits, or about
  // 1.04 ms; a zero rate gives 0 instead of dividing by zero.
  const int bits = 1 + line.dataBits + (line.parity != 0 ? 1 : 0) + line.stopBits;
  return line.baud > 0 ? bits * 1000.0 / line.baud : 0.0;
}

}  // namespace modlink
