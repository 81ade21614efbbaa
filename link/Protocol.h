#pragma once
// The module's frame protocol: the three requests built from a module profile, and the two
// replies taken apart into plain records. No port, no clock, no window here.
//
// A frame carries no length, checksum or terminator of the program's own: a request is the
// profile's header bytes, one code byte and, for a write, eight setting bytes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/ModuleProfile.h"

namespace proto {

using Bytes = std::vector<uint8_t>;

constexpr int kIdReplySize = 48;  // bytes of an identity reply that are kept
constexpr int kWriteBufferSize = 255;
constexpr int kSettingCount = 8;  // setting bytes after the tag or the write code

// The texts of the rate, parity and power codes; a code outside a table has the empty text.
std::string RateText(int index);    // 0..5: "1200" .. "38400"
std::string ParityText(int index);  // 0..2: "None", "Even", "Odd"
std::string PowerText(int index);   // 0..7: "-1", "2", .. "20", whatever the profile says

// The serial rates of the module and of the line, in table order, with their library codes.
constexpr int kRateCount = 6;
constexpr int32_t kRates[kRateCount] = {1200, 2400, 4800, 9600, 19200, 38400};
// Index of a rate in kRates, or -1.
int RateIndex(int32_t rate);
// Serial library code of kRates[index] (index 0..5).
int32_t BaudCodeOfIndex(int index);
// The parities, in the order the search tries them: "None", "Even", "Odd".
constexpr int kParityCount = 3;
// Index of "None", "Even" or "Odd" (compared exactly), or -1.
int ParityIndex(const std::string& text);
// Serial library code of parity index 0..2.
int32_t ParityCodeOfIndex(int index);

// The header bytes, then typeCode.
Bytes BuildIdentifyRequest(const ModuleProfile& profile);
// The header bytes, then readCode.
Bytes BuildSettingsRequest(const ModuleProfile& profile);

// An identity reply. The texts are code page 936 bytes as the module sent them, each cut at its
// first zero byte and at its field's length; a field that the reply does not reach is empty.
struct Identity {
  std::array<uint8_t, kIdReplySize> stored{};  // the first 48 bytes, zeros past the reply's end
  std::string model;                           // offset 11, 15 bytes
  std::string version;                         // offset 26, 5 bytes
  std::string serialNo;                        // offset 31, 15 bytes
};
Identity DecodeIdentity(const uint8_t* reply, int count);

// One set of eight setting bytes as the window shows them.
struct ModuleSettings {
  std::string serialRate;  // rate text, empty for an unknown code
  std::string parity;      // parity text, empty for an unknown code
  unsigned address = 0;
  std::string airRate;    // rate text, empty for an unknown code
  std::string frequency;  // MHz, "%.3f"
  unsigned channel = 0;
  std::string power;  // power text, empty for an unknown code
};
// The settings behind every tag byte (readCode) at positions 0 .. count - 9, in order: the
// window shows each in turn, so the last one stays. A reply of 8 bytes or fewer has none.
std::vector<ModuleSettings> DecodeSettings(const ModuleProfile& profile, const uint8_t* reply,
                                           int count);
// freqStart + count / 1000 MHz, as "%.3f" of that plus 0.000001.
std::string FrequencyText(int32_t freqStart, unsigned kHzCount);

// What the window holds for a write: the selected texts of the drop-downs (empty when nothing is
// selected) and the texts of the edit fields.
struct SettingsTexts {
  std::string serialRate, parity, address, airRate, frequency, channel, power;
};

// A write request and the line that the module moves to once it has taken it.
struct WriteRequest {
  Bytes bytes;
  int32_t baudCode = 0;    // serial library code of the module's new rate
  int32_t parityCode = 0;  // serial library code of the module's new parity
};

// Builds the write request: header, writeCode, then rate, parity, address, radio rate,
// frequency high and low byte, channel, power. Address and channel outside 0..255 and a
// frequency outside the 16-bit count are sent as 0.
// Returns false, and builds nothing, when the request cannot be built whole: a rate, parity,
// radio rate or power text that names no entry (a drop-down without a selection), a header
// that leaves no room for the request in the write buffer, or a power step of 0.
bool BuildWriteRequest(const ModuleProfile& profile, const SettingsTexts& texts, WriteRequest& out);

// The carrier frequency count for a text in MHz: (value - freqStart) * 1000 + 0.000001,
// truncated toward zero; 0 outside 0..65535 or for a text that is no number.
unsigned FrequencyCount(int32_t freqStart, const std::string& mhz);

}  // namespace proto
