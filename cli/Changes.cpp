#include "cli/Changes.h"

#include <charconv>
#include <vector>

#include "config/Gbk.h"
#include "config/KeyValue.h"
#include "config/SavedSettings.h"

namespace cli {
namespace {

// A list in a message stops after this many values.
constexpr size_t kChoicesShown = 12;

std::string ListOf(const std::vector<std::string>& values) {
  std::string list;
  for (size_t i = 0; i < values.size() && i < kChoicesShown; ++i)
    list += (i ? ", " : "") + values[i];
  if (values.size() > kChoicesShown) list += ", ...";
  return list;
}

}  // namespace

bool ParseWholeInt(const std::string& text, int32_t& out) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

std::string Accepted(const ModuleProfile& profile, settings::Id id) {
  const std::string choices = ListOf(settings::Choices(profile, id));
  switch (settings::Of(id).kind) {
    case settings::Kind::Rate:
    case settings::Kind::Parity:
      return "one of " + choices;
    case settings::Kind::Byte:
      return "a whole number from 0 to 255";
    case settings::Kind::Frequency:
      return "MHz from " + settings::FrequencyText(profile.freqStart, 0) + " to " +
             settings::FrequencyTop(profile.freqStart) + " for this module type";
    case settings::Kind::Power:
      return "dBm, one of " + choices + " for this module type";
  }
  return {};
}

bool AddSetting(const ModuleProfile& profile, const std::string& key, const std::string& value,
                Changes& changes, std::string& error) {
  const settings::Setting* s = settings::OfKey(key);
  if (s == nullptr) {
    error = "unknown key " + key + " (" + settings::KeyList() + ")";
    return false;
  }
  if (changes.Set(profile, s->id, value)) return true;
  error = key + "=" + value + ": not accepted; " + s->key + " takes " + Accepted(profile, s->id);
  return false;
}

bool AddSavedFile(const ModuleProfile& profile, const std::string& path, Changes& changes,
                  std::string& error) {
  std::vector<const settings::Setting*> wanted;
  std::vector<std::string> keys;
  for (const settings::Setting& s : settings::All()) {
    wanted.push_back(&s);
    keys.emplace_back(cfg::SavedKey(s.saved));
  }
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
    if (!given[k] || changes.Set(profile, wanted[k]->id, values[k])) continue;
    error = path + ": " + keys[k] + "=" + values[k] + ": not accepted; " + wanted[k]->key +
            " takes " + Accepted(profile, wanted[k]->id);
    return false;
  }
  return true;
}

}  // namespace cli
