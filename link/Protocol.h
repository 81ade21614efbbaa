#pragma once
// The module's frame protocol: the three requests built from a module profile, and the two
// replies taken apart into plain records. No port, no clock, no window here; what the eight
// setting bytes mean is link/Settings.h's.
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
// True once an identity reply has all the bytes that are kept of it.
inline bool IdentityComplete(int count) { return count >= kIdReplySize; }

// The eight setting bytes, as they follow the tag of a settings reply or the write code of a
// write request.
using Record = std::array<uint8_t, kSettingCount>;
// Positions in a Record.
enum SettingPos { kRatePos, kParityPos, kAddressPos, kAirRatePos, kFreqHighPos, kFreqLowPos,
                  kChannelPos, kPowerPos };

// The header, writeCode and the record. Empty when the header leaves no room for the request in
// the write buffer.
Bytes BuildWriteRequest(const ModuleProfile& profile, const Record& values);

// The records behind every tag byte (readCode) at positions 0 .. count - 9, in order. A reply
// of 8 bytes or fewer has none.
std::vector<Record> DecodeSettings(const ModuleProfile& profile, const uint8_t* reply, int count);
// The record behind the last tag of a reply, which is the one that counts. False when the reply
// holds none: it is then no settings reply, whatever else it carries (line noise, radio
// traffic).
bool FindSettings(const ModuleProfile& profile, const uint8_t* reply, int count, Record& out);

// The codes that the protocol's tables know: six rates (1200 .. 38400) for the serial and the
// radio rate, three parities, eight transmit powers.
constexpr int kRateCodes = 6;
constexpr int kParityCodes = 3;
constexpr int kPowerCodes = 8;
// True when every coded setting of the record stands in its table. A record that holds a code
// outside them is none that a module reports: line noise that happens to carry the tag.
bool InTables(const Record& record);

}  // namespace proto
