#include "link/Protocol.h"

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
struct Field {
  int offset, length;
};
constexpr Field kModelField{11, 15};
constexpr Field kVersionField{26, 5};
constexpr Field kSerialNoField{31, 15};

// Offsets of the settings after the tag or write code.
enum Setting { kRate, kParity, kAddress, kAirRate, kFreqHigh, kFreqLow, kChannel, kPower };

// Added before truncating or rounding a frequency, so that a value such as 433.001 that double
// precision keeps just below its decimal still gives its count.
constexpr double kFrequencyNudge = 0.000001;
constexpr unsigned kMaxFrequencyCount = 65535;

std::string FieldText(const std::array<uint8_t, kIdReplySize>& stored, Field f) {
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

// A byte value 0..255 from the text of an edit field; anything else is sent as 0.
uint8_t ByteOrZero(const std::string& text) {
  const int32_t v = cfg::ToInt(text);
  return (v >= 0 && v <= 255) ? static_cast<uint8_t>(v) : 0;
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

std::vector<ModuleSettings> DecodeSettings(const ModuleProfile& profile, const uint8_t* reply,
                                           int count) {
  std::vector<ModuleSettings> found;
  for (int i = 0; reply != nullptr && i < count - kSettingCount; ++i) {
    if (reply[i] != profile.readCode) continue;
    const uint8_t* b = reply + i + 1;
    ModuleSettings s;
    s.serialRate = RateText(b[kRate]);
    s.parity = ParityText(b[kParity]);
    s.address = b[kAddress];
    s.airRate = RateText(b[kAirRate]);
    s.frequency = FrequencyText(profile.freqStart, b[kFreqHigh] * 256u + b[kFreqLow]);
    s.channel = b[kChannel];
    s.power = PowerText(b[kPower]);
    found.push_back(s);
  }
  return found;
}

unsigned FrequencyCount(int32_t freqStart, const std::string& mhz) {
  const double count = (cfg::ToDouble(mhz) - freqStart) * 1000 + kFrequencyNudge;
  // Truncation toward zero; the test is written so that NaN fails it too.
  if (!(count > -1.0 && count < kMaxFrequencyCount + 1.0)) return 0;
  return static_cast<unsigned>(count > 0 ? count : 0);
}

bool BuildWriteRequest(const ModuleProfile& profile, const SettingsTexts& texts,
                       WriteRequest& out) {
  const int rate = RateIndex(cfg::ToInt(texts.serialRate));
  const int parity = ParityIndex(texts.parity);
  const int airRate = RateIndex(cfg::ToInt(texts.airRate));
  if (rate < 0 || parity < 0 || airRate < 0 || texts.power.empty()) return false;
  if (profile.headCount + 1 + kSettingCount > kWriteBufferSize) return false;
  if (profile.powerStep == 0) return false;

  // 64 bits: the power and the profile's start may lie anywhere in the 32-bit range.
  const int64_t powerIndex =
      (int64_t{cfg::ToInt(texts.power)} - profile.powerStart) / profile.powerStep;
  const unsigned frequency = FrequencyCount(profile.freqStart, texts.frequency);

  Bytes bytes = Request(profile, profile.writeCode);
  bytes.push_back(static_cast<uint8_t>(rate));
  bytes.push_back(static_cast<uint8_t>(parity));
  bytes.push_back(ByteOrZero(texts.address));
  bytes.push_back(static_cast<uint8_t>(airRate));
  bytes.push_back(static_cast<uint8_t>(frequency >> 8));
  bytes.push_back(static_cast<uint8_t>(frequency & 0xFF));
  bytes.push_back(ByteOrZero(texts.channel));
  bytes.push_back(static_cast<uint8_t>(powerIndex & 0xFF));

  out.bytes = std::move(bytes);
  out.baudCode = BaudCodeOfIndex(rate);
  out.parityCode = ParityCodeOfIndex(parity);
  return true;
}

}  // namespace proto
