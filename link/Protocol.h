#pragma once
// The module's frame protocol: the three requests built from a module profile, and the two
// replies taken apart into plain records. No port, no clock, no window here.
//
// A frame carries no length, checksum or terminator of the program's own: a request is the
// profile's header bytes, one code byte and, for a write, eight setting bytes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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

// The eight setting bytes, as they follow the tag of a settings reply or the write code of a
// write request.
using Record = std::array<uint8_t, kSettingCount>;
// Positions in a Record.
enum SettingPos { kRatePos, kParityPos, kAddressPos, kAirRatePos, kFreqHighPos, kFreqLowPos,
                  kChannelPos, kPowerPos };
// The carrier frequency count of a record: kHz above the profile's freqStart.
inline unsigned FrequencyCountOf(const Record& r) { return r[kFreqHighPos] * 256u + r[kFreqLowPos]; }

// One set of eight setting bytes as the window shows them.
struct ModuleSettings {
  Record raw{};            // the bytes themselves
  std::string serialRate;  // rate text, empty for an unknown code
  std::string parity;      // parity text, empty for an unknown code
  unsigned address = 0;
  std::string airRate;    // rate text, empty for an unknown code
  std::string frequency;  // MHz, "%.3f"
  unsigned channel = 0;
  std::string power;  // power text, empty for an unknown code
};
ModuleSettings DescribeRecord(const ModuleProfile& profile, const Record& record);

// The settings behind every tag byte (readCode) at positions 0 .. count - 9, in order: the
// window shows each in turn, so the last one stays. A reply of 8 bytes or fewer has none.
std::vector<ModuleSettings> DecodeSettings(const ModuleProfile& profile, const uint8_t* reply,
                                           int count);
// The record behind the last tag of a reply. False when the reply holds none: it is then no
// settings reply, whatever else it carries (line noise, radio traffic).
bool FindSettings(const ModuleProfile& profile, const uint8_t* reply, int count, Record& out);
// True once a reply holds a whole record behind a tag that stands after the header's place, so
// that nothing more is to be waited for. A tag inside an echoed header does not count.
bool SettingsComplete(const ModuleProfile& profile, const uint8_t* reply, int count);
// True once an identity reply has all the bytes that are kept of it.
inline bool IdentityComplete(int count) { return count >= kIdReplySize; }

// freqStart + count / 1000 MHz, as "%.3f" of that plus 0.000001.
std::string FrequencyText(int32_t freqStart, unsigned kHzCount);

// ---- Values that a user gives --------------------------------------------------------------

// The settings of a write request, as the window or a command line names them.
enum class Field { SerialRate, Parity, Address, AirRate, Frequency, Channel, Power };

// A whole text, blanks (space, tab) around it allowed, that is a decimal integer 0..255.
bool ParseByte(std::string_view text, uint8_t& out);
// A whole text, blanks around it allowed, that is a decimal number of MHz (digits with at most
// one decimal point) whose count of kHz above freqStart, computed as the window shows it,
// fits 0..65535.
bool ParseFrequency(int32_t freqStart, std::string_view text, unsigned& count);
// The highest frequency that a count can carry: freqStart + 65.535 MHz, as "%.3f".
std::string FrequencyTop(int32_t freqStart);
// The code of a transmit power in dBm: its index in the profile's power list (cfg::PowerValues),
// computed as (dBm - powerStart) / powerStep. -1 when the list does not hold the value or its
// code does not fit a byte.
int PowerCode(const ModuleProfile& profile, int32_t dBm);

// What the window holds for a write: the selected texts of the drop-downs (empty when nothing is
// selected) and the texts of the edit fields.
struct SettingsTexts {
  std::string serialRate, parity, address, airRate, frequency, channel, power;
};

// The header, writeCode and the record. Empty when the header leaves no room for the request in
// the write buffer.
Bytes BuildWriteRequest(const ModuleProfile& profile, const Record& values);

// A write request and the line that the module moves to once it has taken it.
struct WriteRequest {
  Bytes bytes;
  Record values{};
  int32_t baudCode = 0;    // serial library code of the module's new rate
  int32_t parityCode = 0;  // serial library code of the module's new parity
};

// Builds the write request from the window's texts: header, writeCode, then rate, parity,
// address, radio rate, frequency high and low byte, channel, power. Every value is checked
// first: a rate, parity, radio rate or power that names no entry of its list, an address or
// channel that is not a whole integer 0..255, a frequency outside what the count can carry.
// Returns false and builds nothing when a value is refused (each refused field is added to
// refused when given) or when the profile cannot carry a write (a header longer than the write
// buffer allows, a power step of 0; refused then stays empty).
bool BuildWriteRequest(const ModuleProfile& profile, const SettingsTexts& texts, WriteRequest& out,
                       std::vector<Field>* refused = nullptr);

}  // namespace proto
