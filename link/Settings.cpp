/*
 * Keeps one table of the seven module settings and turns each setting's text into its bytes of a
 * settings record, and those bytes back into text. `Of` indexes the table by the numeric value of
 * an `Id`, and `Parse` picks a parser by the setting's `Kind`. That parser writes at the setting's
 * `pos`, one byte, or two for the frequency. `Code` and `Text` read the same places back.
 * `RecordOf` parses all seven texts into a fresh record, while `Changes` collects single values
 * plus a bitset of which were given, so that `ApplyTo` overwrites only those in a record read from
 * the module.
 */
#include "link/Settings.h"

#include <charconv>

#include "config/KeyValue.h"
#include "link/Line.h"
#include "res/Resource.h"

namespace settings {
namespace {

using cfg::Saved;

// Entry i must carry `Id` i, because `Of` indexes this array by the enum's numeric value; the
// entries stand in `Id` order.
const std::array<Setting, kCount> kSettings{{
    {Id::SerialRate, Kind::Rate, proto::kRatePos, "baud", "baud", Saved::ModuleBaud,
     res::IDC_MODULE_BAUD, "串口速率："},
    {Id::Parity, Kind::Parity, proto::kParityPos, "parity", "parity", Saved::ModuleParity,
     res::IDC_MODULE_PARITY, "奇偶校验："},
    {Id::Address, Kind::Byte, proto::kAddressPos, "address", "address", Saved::ModuleAddress,
     res::IDC_ADDRESS, "模块地址："},
    {Id::AirRate, Kind::Rate, proto::kAirRatePos, "air-rate", "air_rate", Saved::ModuleSpeed,
     res::IDC_AIR_RATE, "射频速率："},
    {Id::Frequency, Kind::Frequency, proto::kFreqHighPos, "freq", "freq_mhz",
     Saved::ModuleCarrierFrequency, res::IDC_FREQ, "载波频率："},
    {Id::Channel, Kind::Byte, proto::kChannelPos, "channel", "channel", Saved::ModuleChannelNumber,
     res::IDC_CHANNEL, "频道号："},
    {Id::Power, Kind::Power, proto::kPowerPos, "power", "power_dbm", Saved::ModuleTxPower,
     res::IDC_POWER, "发射功率："},
}};

// Added before truncating or rounding a frequency, so that a value such as 433.001 that double
// precision keeps just below its decimal still gives its count.
constexpr double kFrequencyNudge = 0.000001;
// The largest count that the frequency's two bytes can hold.
constexpr unsigned kMaxFrequencyCount = 65535;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only spaces and tabs are trimmed, so a trailing newline or carriage return makes a number
// refused.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A whole decimal number, blanks around it allowed, nothing else.
bool WholeNumber(std::string_view text, int32_t& out) {
  // `from_chars` must consume the whole trimmed text, so "96x" is refused; a value past `int32_t`
  // gives an error code and is refused too. A leading '-' is accepted here.
  text = Trimmed(text);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

bool ParseByte(std::string_view text, uint8_t& out) {
  text = Trimmed(text);
  int32_t v = 0;
  // A first character that is not a digit refuses "-1" and "+5"; more than three characters
  // refuses "0001". "256" passes the length check and is refused by the value.
  if (text.empty() || text.size() > 3 || !IsDigit(text.front()) || !WholeNumber(text, v) ||
      v > 255) {
    return false;
  }
  out = static_cast<uint8_t>(v);
  return true;
}

// The count of a frequency text: (MHz - freqStart) * 1000 + 0.000001, truncated toward zero.
// The module takes whole kHz: a text with digits below 1 kHz is refused, not cut.
bool ParseFrequency(int32_t freqStart, std::string_view text, unsigned& count) {
  text = Trimmed(text);
  const size_t point = text.find('.');
  // Digits past the third decimal are allowed only when all are 0: "433.0010" passes, while
  // "433.0005" is refused.
  if (point != std::string_view::npos && text.size() > point + 4 &&
      text.find_first_not_of('0', point + 4) != std::string_view::npos) {
    return false;
  }
  int digits = 0, points = 0;
  for (char c : text) {
    if (IsDigit(c)) {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return false;
    }
  }
  // Refuses an empty text, a lone ".", and "4.3.3".
  if (digits == 0 || points > 1) return false;
  // For example, with `freqStart` 410, "433.125" gives (23.125 * 1000) + 0.000001, truncated to
  // 23125.
  const double c = (cfg::ToDouble(text) - freqStart) * 1000 + kFrequencyNudge;
  // Written negated so that a NaN is refused as well; a frequency below `freqStart` gives a
  // negative count and is refused.
  if (!(c >= 0.0 && c < kMaxFrequencyCount + 1.0)) return false;
  count = static_cast<unsigned>(c);
  return true;
}

}  // namespace

const std::array<Setting, kCount>& All() { return kSettings; }
const Setting& Of(Id id) { return kSettings[static_cast<size_t>(id)]; }

const Setting* OfKey(std::string_view key) {
  // First case-insensitive match wins.
  for (const Setting& s : kSettings)
    if (cfg::EqualsIgnoringCase(key, s.key)) return &s;
  return nullptr;
}

const Setting* OfSaved(cfg::Saved saved) {
  for (const Setting& s : kSettings)
    if (s.saved == saved) return &s;
  return nullptr;
}

std::string KeyList() {
  std::string list;
  for (const Setting& s : kSettings) list += (list.empty() ? "" : ", ") + std::string(s.key);
  return list;
}

bool Listed(Id id) {
  const Kind kind = Of(id).kind;
  // Address, channel and frequency are typed, not chosen.
  return kind == Kind::Rate || kind == Kind::Parity || kind == Kind::Power;
}

std::vector<std::string> Choices(const ModuleProfile& profile, Id id) {
  std::vector<std::string> choices;
  switch (Of(id).kind) {
    case Kind::Rate:
      // List order matches the index that `Parse` stores, so a choice's place equals its code.
      for (int32_t rate : modlink::kRates) choices.push_back(std::to_string(rate));
      break;
    case Kind::Parity:
      for (const char* name : modlink::kParityNames) choices.emplace_back(name);
      break;
    case Kind::Power:
      for (int32_t dBm : cfg::PowerValues(profile)) choices.push_back(std::to_string(dBm));
      break;
    case Kind::Byte:
    case Kind::Frequency:
      break;
  }
  return choices;
}

bool Parse(const ModuleProfile& profile, Id id, std::string_view text, proto::Record& record) {
  const int pos = Of(id).pos;
  int32_t n = 0;
  switch (Of(id).kind) {
    case Kind::Rate: {
      // A rate is stored as its index in `modlink::kRates`, not as its value.
      const int index = WholeNumber(text, n) ? modlink::RateIndex(n) : -1;
      if (index < 0) return false;
      record[pos] = static_cast<uint8_t>(index);
      return true;
    }
    case Kind::Parity: {
      const int index = modlink::ParityIndex(text);
      if (index < 0) return false;
      record[pos] = static_cast<uint8_t>(index);
      return true;
    }
    case Kind::Byte:
      return ParseByte(text, record[pos]);
    case Kind::Frequency: {
      unsigned count = 0;
      if (!ParseFrequency(profile.freqStart, text, count)) return false;
      // High byte first: 23125 is stored as 90 then 85 (90 * 256 + 85).
      record[pos] = static_cast<uint8_t>(count >> 8);
      record[pos + 1] = static_cast<uint8_t>(count & 0xFF);
      return true;
    }
    case Kind::Power: {
      const int code = WholeNumber(text, n) ? PowerCode(profile, n) : -1;
      if (code < 0) return false;
      record[pos] = static_cast<uint8_t>(code);
      return true;
    }
  }
  // Reached only for a `Kind` value outside the enumerators.
  return false;
}

unsigned Code(Id id, const proto::Record& record) {
  const int pos = Of(id).pos;
  // Rebuilds the frequency count from its two bytes: 90 and 85 give 23125.
  return Of(id).kind == Kind::Frequency ? record[pos] * 256u + record[pos + 1] : record[pos];
}

void Copy(Id id, const proto::Record& from, proto::Record& to) {
  const int pos = Of(id).pos;
  to[pos] = from[pos];
  if (Of(id).kind == Kind::Frequency) to[pos + 1] = from[pos + 1];
}

std::string Text(const ModuleProfile& profile, Id id, const proto::Record& record) {
  const unsigned code = Code(id, record);
  switch (Of(id).kind) {
    case Kind::Rate:
      // A stored byte can exceed the table, so it is bounds-checked before indexing.
      return code < modlink::kRateCount ? std::to_string(modlink::kRates[code]) : "";
    case Kind::Parity:
      return modlink::ParityName(static_cast<int>(code));
    case Kind::Byte:
      return std::to_string(code);
    case Kind::Frequency:
      return FrequencyText(profile.freqStart, code);
    case Kind::Power: {
      // The inverse of PowerCode: every list that the profile gives holds at place i the value
      // powerStart + i * powerStep.
      const std::vector<int32_t> values = cfg::PowerValues(profile);
      return code < values.size() ? std::to_string(values[code]) : "";
    }
  }
  return {};
}

int PowerCode(const ModuleProfile& profile, int32_t dBm) {
  const std::vector<int32_t> values = cfg::PowerValues(profile);
  // Only the first 256 list places are searched, since a code must fit one byte. The code is
  // computed from `powerStart` and `powerStep`, not taken from i: for example, start 10, step 3
  // and 16 dBm give code 2.
  for (size_t i = 0; i < values.size() && i <= 255; ++i) {
    if (values[i] != dBm) continue;
    const int64_t code = profile.powerStep == 0
                             ? 0
                             : (int64_t{dBm} - profile.powerStart) / profile.powerStep;
    return code >= 0 && code <= 255 ? static_cast<int>(code) : -1;
  }
  return -1;
}

std::string FrequencyText(int32_t freqStart, unsigned kHzCount) {
  // The nudge keeps a count such as 1 from printing as .000 after binary rounding; `freqStart` 410
  // with count 23125 gives "433.125".
  const double mhz = freqStart + kHzCount / 1000.0 + kFrequencyNudge;
  char text[64];
  // Like "%.3f", but free of the locale's decimal separator.
  const auto r = std::to_chars(text, text + sizeof text, mhz, std::chars_format::fixed, 3);
  return std::string(text, r.ptr);
}

std::string FrequencyTop(int32_t freqStart) { return FrequencyText(freqStart, kMaxFrequencyCount); }

bool RecordOf(const ModuleProfile& profile, const Texts& texts, proto::Record& record,
              std::vector<Id>* refused) {
  std::vector<Id> bad;
  proto::Record r{};
  // Every setting is parsed into a zeroed local record, so that `refused` lists each bad text and
  // the caller's record changes only on full success.
  for (const Setting& s : kSettings) {
    // A profile with a power step of 0 can carry no write: its power is not the user's fault.
    if (s.kind == Kind::Power && profile.powerStep == 0) continue;
    if (!Parse(profile, s.id, texts[static_cast<size_t>(s.id)], r)) bad.push_back(s.id);
  }
  if (refused != nullptr) *refused = bad;
  // An empty request from `BuildWriteRequest` means the profile cannot carry a write.
  if (!bad.empty() || profile.powerStep == 0 || proto::BuildWriteRequest(profile, r).empty())
    return false;
  record = r;
  return true;
}

bool Changes::Set(const ModuleProfile& profile, Id id, std::string_view text) {
  // `Parse` leaves `values` untouched on failure, and `given` is set only after success, so a
  // refused `Set` changes nothing.
  if (!Parse(profile, id, text, values)) return false;
  given.set(static_cast<size_t>(id));
  return true;
}

proto::Record Changes::ApplyTo(const proto::Record& current) const {
  proto::Record r = current;
  // `Copy` moves both frequency bytes; settings not given keep the bytes of `current`.
  for (const Setting& s : kSettings)
    if (given.test(static_cast<size_t>(s.id))) Copy(s.id, values, r);
  return r;
}

}  // namespace settings
