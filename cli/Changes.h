#pragma once
// The settings that a write changes, checked against the module type's profile before anything
// is sent: from --set KEY=VALUE and from a saved settings file.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "config/ModuleProfile.h"
#include "link/Protocol.h"

namespace cli {

// For each of the eight setting bytes, the value asked for; the others stay as the module has
// them.
struct Changes {
  std::array<std::optional<uint8_t>, proto::kSettingCount> bytes;

  bool empty() const;
  proto::Record ApplyTo(const proto::Record& current) const;
};

// Readers of values that the command line shares with --set.
// A whole decimal integer, nothing before or after it.
bool ParseWholeInt(const std::string& text, int32_t& out);
// The index of None, Even or Odd, compared without regard to case; -1 for any other text.
int ParseParity(const std::string& text);
// The serial rates: "1200, 2400, 4800, 9600, 19200, 38400".
std::string RateList();

// Checks one KEY=VALUE and records it; a later value of a key replaces an earlier one. Refused,
// with a message that names the key, the value and what is accepted: an unknown key, a value
// that is not a number, out of range, or not in its list. Keys and the parity are compared
// without regard to case.
bool AddSetting(const ModuleProfile& profile, const std::string& key, const std::string& value,
                Changes& changes, std::string& error);

// Takes the module settings of a saved settings file as the window writes it (ModuleBaud,
// ModuleParity, ModuleSpeed, ModuleCarrierFrequency, ModuleChannelNumber, ModuleAddress,
// ModuleTxPower; the values in code page 936). The file's serial line keys are not used: the
// line comes from the command line. Refused: a file that cannot be read, a refused value.
bool AddSavedFile(const ModuleProfile& profile, const std::string& path, Changes& changes,
                  std::string& error);

}  // namespace cli
