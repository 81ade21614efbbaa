// The write request built from whatever the window's controls hold: it is built whole or not at
// all, always fits the write buffer, and every value it carries reads back as itself. The input is a profile, then the texts:
//   header count (1 byte), header bytes, write code (1), frequency base, power start, power
//   step, power end (4 bytes each, little-endian), then the serial rate, parity, address, radio
//   rate, frequency, channel and power texts, each ended by a line feed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link/Protocol.h"
#include "link/Settings.h"

namespace {

struct Input {
  const uint8_t* at;
  size_t left;

  uint8_t Byte() {
    if (left == 0) return 0;
    --left;
    return *at++;
  }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{Byte()} << (8 * i);
    int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
  }
  std::string Text() {
    const void* end = std::memchr(at, '\n', left);
    const size_t n = end ? static_cast<const uint8_t*>(end) - at : left;
    std::string text(reinterpret_cast<const char*>(at), n);
    at += n;
    left -= n;
    if (left > 0) Byte();  // the line feed
    return text;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  ModuleProfile profile;
  profile.headCount = in.Byte();
  for (int i = 0; i < profile.headCount; ++i) profile.head[i] = in.Byte();
  profile.writeCode = in.Byte();
  profile.freqStart = in.Int();
  profile.powerStart = in.Int();
  profile.powerStep = in.Int();
  profile.powerEnd = in.Int();
  settings::Texts texts;
  for (std::string& text : texts) text = in.Text();

  proto::Record record{};
  record.fill(0x5a);
  if (!settings::RecordOf(profile, texts, record)) {
    for (uint8_t b : record)
      if (b != 0x5a) std::abort();  // nothing half-built
    return 0;
  }
  const proto::Bytes request = proto::BuildWriteRequest(profile, record);
  const size_t expected = profile.headCount + 1u + proto::kSettingCount;
  if (request.size() != expected || expected > proto::kWriteBufferSize) std::abort();
  if (request[profile.headCount] != profile.writeCode) std::abort();
  // What the module would report of these bytes is a value that writes the same bytes again.
  for (const settings::Setting& setting : settings::All()) {
    const std::string shown = settings::Text(profile, setting.id, record);
    if (shown.empty()) std::abort();
    if (shown[0] == '-' && setting.kind == settings::Kind::Frequency) continue;  // below 0 MHz
    proto::Record again{};
    if (!settings::Parse(profile, setting.id, shown, again)) std::abort();
    if (settings::Code(setting.id, again) != settings::Code(setting.id, record)) std::abort();
  }
  return 0;
}
