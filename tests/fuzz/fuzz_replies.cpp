// The decoding of the module's identity and settings replies, and the rules that tell when a
// reply is whole and which of its bytes are another request's late answer. The input is the
// profile's settings tag (one byte) and frequency base (four bytes, little-endian; its first two
// bytes stand for the identify and write codes too), then the reply. The header is aa 55.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "link/Protocol.h"
#include "link/ReplyShape.h"
#include "link/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  ModuleProfile profile;
  profile.readCode = data[0];
  uint32_t base = 0;
  for (int i = 0; i < 4; ++i) base |= uint32_t{data[1 + i]} << (8 * i);
  std::memcpy(&profile.freqStart, &base, sizeof base);
  const uint8_t* reply = data + 5;
  const int count = static_cast<int>(size - 5);

  const proto::Identity id = proto::DecodeIdentity(reply, count);
  if (id.model.size() > 15 || id.version.size() > 5 || id.serialNo.size() > 15) std::abort();

  const auto settings = proto::DecodeSettings(profile, reply, count);
  if (settings.size() > static_cast<size_t>(count)) std::abort();
  for (const proto::Record& r : settings) {
    if (settings::Text(profile, settings::Id::Frequency, r).empty()) std::abort();
    for (const settings::Setting& s : settings::All()) settings::Text(profile, s.id, r);
  }
  profile.head[0] = 0xaa;
  profile.head[1] = 0x55;
  profile.headCount = 2;
  profile.typeCode = data[1];
  profile.writeCode = data[2];
  for (proto::Asked asked : {proto::Asked::Identify, proto::Asked::Settings, proto::Asked::Write}) {
    proto::WholeByShape(profile, asked, reply, count);
    proto::StartsAsOtherAnswer(profile, asked, reply, count);
    const int stale = proto::StaleBytes(profile, asked, reply, count);
    if (stale < 0 || stale > count) std::abort();
  }
  return 0;
}
