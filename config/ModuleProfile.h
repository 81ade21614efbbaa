#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The selected module type's profile.
struct ModuleProfile {
  uint8_t search = 0;     // 1 turns the serial rate and parity search on
  uint8_t head[255] = {}; // header bytes of every request
  uint8_t headCount = 0;  // number of valid bytes in head
  uint8_t typeCode = 0;   // identify request
  uint8_t writeCode = 0;  // write request
  uint8_t readCode = 0;   // settings request, and the tag of the settings reply
  int32_t freqStart = 0;  // carrier frequency base, MHz
  int32_t powerStart = 0; // first transmit power, dBm
  int32_t powerStep = 0;
  int32_t powerEnd = 0;
};

namespace cfg {

// Reads profile text into profile; keys missing from it leave their fields alone. A Head line
// keeps at most 255 bytes; numbers beyond 255 on it are ignored.
void ParseModuleProfile(std::string_view bytes, ModuleProfile& profile);

// The keys without which a text is no module profile, since every request needs them: the names
// of those that bytes lacks, in the order Head, Type, Write, Read (a line without a value counts
// as missing). Empty for a profile.
std::vector<std::string> MissingProfileKeys(std::string_view bytes);

// The same for a file. Returns false when it cannot be read (profile untouched).
bool ReadModuleProfile(const std::string& path, ModuleProfile& profile);

// Most entries the transmit power list holds; a larger range is cut to its first entries.
constexpr int kMaxPowerEntries = 256;

// The transmit power values: powerStart + i * powerStep for i = 0 .. (powerEnd - powerStart) /
// powerStep, truncating toward zero. A step of 0 gives the single value powerStart. The list is
// cut at kMaxPowerEntries entries, and a value that would leave the signed 32-bit range ends it.
std::vector<int32_t> PowerValues(const ModuleProfile& profile);

}  // namespace cfg
