#include "cli/Changes.h"

#include <charconv>
#include <vector>

#include "config/Gbk.h"
#include "config/KeyValue.h"
#include "config/SavedSettings.h"

namespace cli {
namespace {

enum class Key { Baud, Parity, Address, AirRate, Freq, Channel, Power };
struct KeyRow {
  const char* name;
  Key key;
  cfg::Saved saved;  // the same setting in the saved settings file
};
constexpr KeyRow kKeys[] = {
    {"baud", Key::Baud, cfg::Saved::ModuleBaud},
    {"parity", Key::Parity, cfg::Saved::ModuleParity},
    {"address", Key::Address, cfg::Saved::ModuleAddress},
    {"air-rate", Key::AirRate, cfg::Saved::ModuleSpeed},
    {"freq", Key::Freq, cfg::Saved::ModuleCarrierFrequency},
    {"channel", Key::Channel, cfg::Saved::ModuleChannelNumber},
    {"power", Key::Power, cfg::Saved::ModuleTxPower},
};
// The power list in a message stops after this many values.
constexpr size_t kPowersShown = 12;

std::string PowerList(const ModuleProfile& profile) {
  const std::vector<int32_t> values = cfg::PowerValues(profile);
  std::string list;
  for (size_t i = 0; i < values.size() && i < kPowersShown; ++i)
    list += (i ? ", " : "") + std::to_string(values[i]);
  if (values.size() > kPowersShown) list += ", ...";
  return list;
}

// Puts the value of a key into its byte(s); false with what the key accepts.
bool Take(const ModuleProfile& profile, Key key, const std::string& value, Changes& c,
          std::string& accepted) {
  int32_t n = 0;
  uint8_t byte = 0;
  switch (key) {
    case Key::Baud:
    case Key::AirRate: {
      const int index = ParseWholeInt(value, n) ? proto::RateIndex(n) : -1;
      accepted = "one of " + RateList();
      if (index < 0) return false;
      c.bytes[key == Key::Baud ? proto::kRatePos : proto::kAirRatePos] = static_cast<uint8_t>(index);
      return true;
    }
    case Key::Parity: {
      const int parity = ParseParity(value);
      accepted = "one of None, Even, Odd";
      if (parity < 0) return false;
      c.bytes[proto::kParityPos] = static_cast<uint8_t>(parity);
      return true;
    }
    case Key::Address:
    case Key::Channel:
      accepted = "a whole number from 0 to 255";
      if (!proto::ParseByte(value, byte)) return false;
      c.bytes[key == Key::Address ? proto::kAddressPos : proto::kChannelPos] = byte;
      return true;
    case Key::Freq: {
      unsigned count = 0;
      accepted = "MHz from " + proto::FrequencyText(profile.freqStart, 0) + " to " +
                 proto::FrequencyTop(profile.freqStart) + " for this module type";
      if (!proto::ParseFrequency(profile.freqStart, value, count)) return false;
      c.bytes[proto::kFreqHighPos] = static_cast<uint8_t>(count >> 8);
      c.bytes[proto::kFreqLowPos] = static_cast<uint8_t>(count & 0xFF);
      return true;
    }
    case Key::Power: {
      const int code = ParseWholeInt(value, n) ? proto::PowerCode(profile, n) : -1;
      accepted = "dBm, one of " + PowerList(profile) + " for this module type";
      if (code < 0) return false;
      c.bytes[proto::kPowerPos] = static_cast<uint8_t>(code);
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParseWholeInt(const std::string& text, int32_t& out) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

int ParseParity(const std::string& text) {
  for (int i = 0; i < proto::kParityCount; ++i)
    if (cfg::EqualsIgnoringCase(text, proto::ParityText(i))) return i;
  return -1;
}

std::string RateList() {
  std::string list;
  for (int i = 0; i < proto::kRateCount; ++i) list += (i ? ", " : "") + proto::RateText(i);
  return list;
}

bool Changes::empty() const {
  for (const auto& b : bytes)
    if (b) return false;
  return true;
}

proto::Record Changes::ApplyTo(const proto::Record& current) const {
  proto::Record r = current;
  for (size_t i = 0; i < r.size(); ++i)
    if (bytes[i]) r[i] = *bytes[i];
  return r;
}

bool AddSetting(const ModuleProfile& profile, const std::string& key, const std::string& value,
                Changes& changes, std::string& error) {
  for (const KeyRow& row : kKeys) {
    if (!cfg::EqualsIgnoringCase(key, row.name)) continue;
    std::string accepted;
    if (Take(profile, row.key, value, changes, accepted)) return true;
    error = key + "=" + value + ": not accepted; " + row.name + " takes " + accepted;
    return false;
  }
  error = "unknown key " + key + " (baud, parity, address, air-rate, freq, channel, power)";
  return false;
}

bool AddSavedFile(const ModuleProfile& profile, const std::string& path, Changes& changes,
                  std::string& error) {
  std::vector<std::string> keys;
  for (const KeyRow& row : kKeys) keys.emplace_back(cfg::SavedKey(row.saved));
  // A later line of a key replaces an earlier one, as when the window reads the file; so the
  // values are checked once the whole file is read.
  std::vector<std::string> values(keys.size());
  std::vector<bool> given(keys.size(), false);
  const bool read = cfg::ReadKeyValues(path, keys, [&](size_t k, const std::string& value) {
    values[k] = GbkToUtf8(value);
    given[k] = true;
  });
  if (!read) {
    error = "cannot read " + path;
    return false;
  }
  for (size_t k = 0; k < keys.size(); ++k) {
    if (!given[k]) continue;
    std::string accepted;
    if (Take(profile, kKeys[k].key, values[k], changes, accepted)) continue;
    error = path + ": " + keys[k] + "=" + values[k] + ": not accepted; " + kKeys[k].name +
            " takes " + accepted;
    return false;
  }
  return true;
}

}  // namespace cli
