// The module profile's reader and the transmit power list built from it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/ModuleProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModuleProfile profile;  // as a profile read before leaves it
  profile.headCount = 2;
  profile.head[0] = 0xAA;
  profile.head[1] = 0x55;
  profile.powerStart = -1;
  profile.powerStep = 3;
  profile.powerEnd = 20;
  cfg::ParseModuleProfile(std::string_view(reinterpret_cast<const char*>(data), size), profile);

  const std::vector<int32_t> powers = cfg::PowerValues(profile);
  if (powers.size() > static_cast<size_t>(cfg::kMaxPowerEntries)) std::abort();
  if (!powers.empty() && powers.front() != profile.powerStart) std::abort();
  for (size_t i = 1; i < powers.size(); ++i) {
    if (static_cast<int64_t>(powers[i]) - powers[i - 1] != profile.powerStep) std::abort();
  }
  return 0;
}
