// The saved settings file's round trip, as `read --save` and `write --from` and the window's
// settings-file menu items make it: the module keys read from any bytes, the values that a module
// type takes written back over the file, and read again. The input is the frequency base (two
// bytes) and the power step (one byte, 1..8) of the module type, then the old file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "link/SettingsFile.h"

namespace {

// The settings of the file's texts that the profile takes; the others stay at code 0.
proto::Record RecordOf(const ModuleProfile& profile, const settings::FileTexts& file) {
  proto::Record r{};
  for (const settings::Setting& s : settings::All()) {
    const size_t at = static_cast<size_t>(s.id);
    if (file.given.test(at)) settings::Parse(profile, s.id, file.texts[at], r);
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  ModuleProfile profile;
  profile.freqStart = (data[0] << 8 | data[1]) % 2000;
  profile.powerStart = -1;
  profile.powerStep = 1 + data[2] % 8;
  profile.powerEnd = profile.powerStart + 7 * profile.powerStep;
  const std::string_view old(reinterpret_cast<const char*>(data + 3), size - 3);

  const proto::Record record = RecordOf(profile, settings::ParseSettingsFile(old));
  std::string saved;
  const settings::Setting* unvalued = nullptr;
  // A record of parsed values, and codes 0, all have a value for the profile.
  if (!settings::FormatSettingsFile(profile, record, old, saved, &unvalued)) std::abort();
  const settings::FileTexts back = settings::ParseSettingsFile(saved);
  if (!back.given.all()) std::abort();  // every module key is written
  for (const settings::Setting& s : settings::All()) {
    proto::Record again{};
    if (!settings::Parse(profile, s.id, back.texts[static_cast<size_t>(s.id)], again)) std::abort();
    if (settings::Code(s.id, again) != settings::Code(s.id, record)) std::abort();
  }
  // Saving the same settings over the saved file keeps them. (Not byte for byte: a file that
  // begins with two byte order marks loses one at each save.)
  std::string twice;
  if (!settings::FormatSettingsFile(profile, record, saved, twice, &unvalued)) std::abort();
  if (RecordOf(profile, settings::ParseSettingsFile(twice)) != record) std::abort();
  return 0;
}
