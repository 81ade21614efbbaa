#include "link/Protocol.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "config/KeyValue.h"
#include "link/SerialParams.h"

namespace proto {
namespace {

constexpr const char* kRateTexts[kRateCount] = {"1200", "2400", "4800", "9600", "19200", "38400"};
constexpr int32_t kBaudCodes[kRateCount] = {linecode::kBaud1200,  linecode::kBaud2400,
                                            linecode::kBaud4800,  linecode::kBaud9600,
                                            linecode::kBaud19200, linecode::kBaud38400};
constexpr const char* kParityTexts[kParityCount] = {"None", "Even", "Odd"};
constexpr int32_t kParityCodes[kParityCount] = {linecode::kParityNone, linecode::kParityEven,
                                                linecode::kParityOdd};
constexpr int kPowerCount = 8;
constexpr const char* kPowerTexts[kPowerCount] = {"-1", "2", "5", "8", "11", "14", "17", "20"};

// Fields of the identity reply: offset and length.
struct TextField {
  int offset, length;
};
constexpr TextField kModelField{11, 15};
constexpr TextField kVersionField{26, 5};
constexpr TextField kSerialNoField{31, 15};

// Added before truncating or rounding a frequency, so that a value such as 433.001 that double
// precision keeps just below its decimal still gives its count.
constexpr double kFrequencyNudge = 0.000001;
constexpr unsigned kMaxFrequencyCount = 65535;

std::string FieldText(const std::array<uint8_t, kIdReplySize>& stored, TextField f) {
  const char* start = reinterpret_cast<const char*>(stored.data()) + f.offset;
  const void* zero = std::memchr(start, 0, f.length);
  const size_t n = zero ? static_cast<const char*>(zero) - start : static_cast<size_t>(f.length);
  return std::string(start, n);
}

Bytes Request(const ModuleProfile& profile, uint8_t code) {
  Bytes bytes(profile.head, profile.head + profile.headCount);
  bytes.push_back(code);
  return bytes;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The count of a frequency in MHz: (value - freqStart) * 1000 + 0.000001, truncated toward
// zero. False outside 0..65535 (NaN included).
bool CountOf(int32_t freqStart, double mhz, unsigned& count) {
  const double c = (mhz - freqStart) * 1000 + kFrequencyNudge;
  if (!(c >= 0.0 && c < kMaxFrequencyCount + 1.0)) return false;
  count = static_cast<unsigned>(c);
  return true;
}

}  // namespace

std::string RateText(int index) {
  return index >= 0 && index < kRateCount ? kRateTexts[index] : "";
}
std::string ParityText(int index) {
  return index >= 0 && index < kParityCount ? kParityTexts[index] : "";
}
std::string PowerText(int index) {
  return index >= 0 && index < kPowerCount ? kPowerTexts[index] : "";
}

int RateIndex(int32_t rate) {
  for (int i = 0; i < kRateCount; ++i) {
    if (kRates[i] == rate) return i;
  }
  return -1;
}
int32_t BaudCodeOfIndex(int index) { return kBaudCodes[index]; }

int ParityIndex(const std::string& text) {
  for (int i = 0; i < kParityCount; ++i) {
    if (text == kParityTexts[i]) return i;
  }
  return -1;
}
int32_t ParityCodeOfIndex(int index) { return kParityCodes[index]; }

Bytes BuildIdentifyRequest(const ModuleProfile& profile) {
  return Request(profile, profile.typeCode);
}
Bytes BuildSettingsRequest(const ModuleProfile& profile) {
  return Request(profile, profile.readCode);
}

Identity DecodeIdentity(const uint8_t* reply, int count) {
  Identity id;
  if (reply != nullptr && count > 0) {
    std::memcpy(id.stored.data(), reply, count < kIdReplySize ? count : kIdReplySize);
  }
  id.model = FieldText(id.stored, kModelField);
  id.version = FieldText(id.stored, kVersionField);
  id.serialNo = FieldText(id.stored, kSerialNoField);
  return id;
}

std::string FrequencyText(int32_t freqStart, unsigned kHzCount) {
  const double mhz = freqStart + kHzCount / 1000.0 + kFrequencyNudge;
  char text[64];
  // Like "%.3f", but free of the locale's decimal separator.
  const auto r = std::to_chars(text, text + sizeof text, mhz, std::chars_format::fixed, 3);
  return std::string(text, r.ptr);
}

ModuleSettings DescribeRecord(const ModuleProfile& profile, const Record& b) {
  ModuleSettings s;
  s.raw = b;
  s.serialRate = RateText(b[kRatePos]);
  s.parity = ParityText(b[kParityPos]);
  s.address = b[kAddressPos];
  s.airRate = RateText(b[kAirRatePos]);
  s.frequency = FrequencyText(profile.freqStart, FrequencyCountOf(b));
  s.channel = b[kChannelPos];
  s.power = PowerText(b[kPowerPos]);
  return s;
}

std::vector<ModuleSettings> DecodeSettings(const ModuleProfile& profile, const uint8_t* reply,
                                           int count) {
  std::vector<ModuleSettings> found;
  for (int i = 0; reply != nullptr && i < count - kSettingCount; ++i) {
    if (reply[i] != profile.readCode) continue;
    Record r;
    std::copy_n(reply + i + 1, kSettingCount, r.begin());
    found.push_back(DescribeRecord(profile, r));
  }
  return found;
}

bool FindSettings(const ModuleProfile& profile, const uint8_t* reply, int count, Record& out) {
  for (int i = count - kSettingCount - 1; reply != nullptr && i >= 0; --i) {
    if (reply[i] != profile.readCode) continue;
    std::copy_n(reply + i + 1, kSettingCount, out.begin());
    return true;
  }
  return false;
}

bool SettingsComplete(const ModuleProfile& profile, const uint8_t* reply, int count) {
  for (int i = profile.headCount; reply != nullptr && i < count - kSettingCount; ++i) {
    if (reply[i] == profile.readCode) return true;
  }
  return false;
}

bool ParseByte(std::string_view text, uint8_t& out) {
  text = Trimmed(text);
  if (text.empty() || text.size() > 3) return false;
  unsigned v = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 255) return false;
  out = static_cast<uint8_t>(v);
  return true;
}

bool ParseFrequency(int32_t freqStart, std::string_view text, unsigned& count) {
  text = Trimmed(text);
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
  if (digits == 0 || points > 1) return false;
  return CountOf(freqStart, cfg::ToDouble(text), count);
}

std::string FrequencyTop(int32_t freqStart) { return FrequencyText(freqStart, kMaxFrequencyCount); }

int PowerCode(const ModuleProfile& profile, int32_t dBm) {
  const std::vector<int32_t> values = cfg::PowerValues(profile);
  for (size_t i = 0; i < values.size() && i <= 255; ++i) {
    if (values[i] != dBm) continue;
    // The module takes the code that the profile's start and step give, which is the index in
    // the list for every list that PowerValues builds.
    const int64_t code = profile.powerStep == 0
                             ? 0
                             : (int64_t{dBm} - profile.powerStart) / profile.powerStep;
    return code >= 0 && code <= 255 ? static_cast<int>(code) : -1;
  }
  return -1;
}

Bytes BuildWriteRequest(const ModuleProfile& profile, const Record& values) {
  if (profile.headCount + 1 + kSettingCount > kWriteBufferSize) return {};
  Bytes bytes = Request(profile, profile.writeCode);
  bytes.insert(bytes.end(), values.begin(), values.end());
  return bytes;
}

bool BuildWriteRequest(const ModuleProfile& profile, const SettingsTexts& texts,
                       WriteRequest& out, std::vector<Field>* refused) {
  std::vector<Field> bad;
  Record r{};
  const int rate = RateIndex(cfg::ToInt(texts.serialRate));
  const int parity = ParityIndex(texts.parity);
  const int airRate = RateIndex(cfg::ToInt(texts.airRate));
  const int power = texts.power.empty() ? -1 : PowerCode(profile, cfg::ToInt(texts.power));
  unsigned frequency = 0;
  if (texts.serialRate.empty() || rate < 0) bad.push_back(Field::SerialRate);
  if (parity < 0) bad.push_back(Field::Parity);
  if (!ParseByte(texts.address, r[kAddressPos])) bad.push_back(Field::Address);
  if (texts.airRate.empty() || airRate < 0) bad.push_back(Field::AirRate);
  if (!ParseFrequency(profile.freqStart, texts.frequency, frequency)) bad.push_back(Field::Frequency);
  if (!ParseByte(texts.channel, r[kChannelPos])) bad.push_back(Field::Channel);
  if (profile.powerStep != 0 && power < 0) bad.push_back(Field::Power);
  if (refused != nullptr) *refused = bad;
  if (!bad.empty() || profile.powerStep == 0) return false;

  r[kRatePos] = static_cast<uint8_t>(rate);
  r[kParityPos] = static_cast<uint8_t>(parity);
  r[kAirRatePos] = static_cast<uint8_t>(airRate);
  r[kFreqHighPos] = static_cast<uint8_t>(frequency >> 8);
  r[kFreqLowPos] = static_cast<uint8_t>(frequency & 0xFF);
  r[kPowerPos] = static_cast<uint8_t>(power);
  Bytes bytes = BuildWriteRequest(profile, r);
  if (bytes.empty()) return false;

  out.bytes = std::move(bytes);
  out.values = r;
  out.baudCode = BaudCodeOfIndex(rate);
  out.parityCode = ParityCodeOfIndex(parity);
  return true;
}

}  // namespace proto
