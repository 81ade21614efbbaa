// The write request built from whatever the window's controls hold: it is built whole or not at
// all, and always fits the write buffer. The input is a profile, then the texts:
//   header count (1 byte), header bytes, write code (1), frequency base, power start, power
//   step, power end (4 bytes each, little-endian), then the serial rate, parity, address, radio
//   rate, frequency, channel and power texts, each ended by a line feed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link/Protocol.h"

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
  proto::SettingsTexts texts;
  for (std::string* text : {&texts.serialRate, &texts.parity, &texts.address, &texts.airRate,
                            &texts.frequency, &texts.channel, &texts.power}) {
    *text = in.Text();
  }

  proto::WriteRequest request;
  request.baudCode = -7;
  if (!proto::BuildWriteRequest(profile, texts, request)) {
    if (!request.bytes.empty() || request.baudCode != -7) std::abort();  // nothing half-built
    return 0;
  }
  const size_t expected = profile.headCount + 1u + proto::kSettingCount;
  if (request.bytes.size() != expected || expected > proto::kWriteBufferSize) std::abort();
  if (request.bytes[profile.headCount] != profile.writeCode) std::abort();
  return 0;
}
