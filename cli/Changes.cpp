/*
 * Turns key and value texts from the command line or a saved settings file into checked changes,
 * and saves a record read from a module back into such a file. Each value goes through
 * Changes::Set against the profile. A refusal becomes a message that names the key, the value and
 * what Accepted says the setting takes. A save first asks SaveAllowed, then writes through
 * settings::SaveSettingsFile and picks its message by the step that failed.
 */
#include "cli/Changes.h"

#include <charconv>
#include <vector>

#include "cli/Platform.h"
#include "cli/Report.h"
#include "config/SavedSettings.h"
#include "config/TextFile.h"
#include "link/SettingsFile.h"
#include "res/Texts.h"

namespace cli {
namespace {

using text::Id;

// The key is shown as the user gave it, a --set key or the file's saved key, beside the setting's
// own key and what it accepts.
std::string Refusal(const ModuleProfile& profile, const std::string& key,
                    const std::string& value, const settings::Setting& s) {
  return text::F(Id::CliValueRefused, {text::Quoted(key), text::Quoted(value), s.key, Accepted(profile, s.id)});
}

// The module settings of the saved settings file, in the file's order.
std::vector<const settings::Setting*> SavedSettings() {
  std::vector<const settings::Setting*> saved;
  // Every saved-file slot is walked in order, and slots that map to no module setting give null
  // and are left out.
  for (size_t k = 0; k < cfg::kSavedCount; ++k) {
    const settings::Setting* s = settings::OfSaved(static_cast<cfg::Saved>(k));
    if (s != nullptr) saved.push_back(s);
  }
  return saved;
}

}  // namespace

std::string ListOf(const std::vector<std::string>& values) {
  constexpr size_t kShown = 12;
  std::string list;
  // At most twelve values are shown: fourteen rates show the first twelve, then ", ...".
  for (size_t i = 0; i < values.size() && i < kShown; ++i) list += (i ? ", " : "") + values[i];
  if (values.size() > kShown) list += ", ...";
  return list;
}

bool ParseWholeInt(const std::string& text, int32_t& out) {
  const char* end = text.data() + text.size();
  // from_chars takes no leading space or plus sign and reports overflow as an error, and the end
  // check refuses trailing text, so "12 " and "3000000000" both fail.
  const auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

std::string Accepted(const ModuleProfile& profile, settings::Id id) {
  const std::string choices = ListOf(settings::Choices(profile, id));
  switch (settings::Of(id).kind) {
    case settings::Kind::Rate:
    case settings::Kind::Parity:
      return text::F(Id::CliOneOf, {choices});
    case settings::Kind::Byte:
      return text::T(Id::CliWholeByte);
    case settings::Kind::Frequency:
      return text::F(Id::CliFrequencyRange, {settings::FrequencyText(profile.freqStart, 0),
                                             settings::FrequencyTop(profile.freqStart)});
    case settings::Kind::Power:
      return text::F(Id::CliPowerList, {choices});
  }
  // Reached only for a kind the switch does not list, which gives an empty text.
  return {};
}

bool AddSetting(const ModuleProfile& profile, const std::string& key, const std::string& value,
                Changes& changes, std::string& error) {
  const settings::Setting* s = settings::OfKey(key);
  if (s == nullptr) {
    error = text::F(Id::CliUnknownKey, {text::Quoted(key), settings::KeyList()});
    return false;
  }
  // Set checks the value against the profile and records it only when it is taken.
  if (changes.Set(profile, s->id, value)) return true;
  error = Refusal(profile, key, value, *s);
  return false;
}

bool AddSavedFile(const ModuleProfile& profile, const std::string& path, Changes& changes,
                  std::string& error) {
  settings::FileTexts found;
  int err = 0;
  if (!settings::ReadSettingsFile(path, found, err)) {
    error = text::F(Id::CliCannotRead, {path, ReadReason(path, err)});
    return false;
  }
  // A later line of a key replaces an earlier one: the values are checked once the whole file
  // is read, in the file's order.
  for (const settings::Setting* s : SavedSettings()) {
    const size_t at = static_cast<size_t>(s->id);
    // Only keys the file gave are checked, and the first refused value ends the file, while values
    // set before it stay in changes.
    if (!found.given[at] || changes.Set(profile, s->id, found.texts[at])) continue;
    error = text::F(Id::CliInFile,
                    {path, Refusal(profile, cfg::SavedKey(s->saved), found.texts[at], *s)});
    return false;
  }
  return true;
}

bool SaveAllowed(const std::string& path, bool force, std::string& error) {
  switch (cfg::SaveTargetOf(path)) {  // one rule for the window's saves and --save
    case cfg::SaveTarget::Link:
      if (force) return true;
      error = text::F(Id::CliSaveIsLink, {path});
      return false;
    case cfg::SaveTarget::ReadOnly:
      if (force) return true;
      error = text::F(Id::CliSaveReadOnly, {path});
      return false;
    case cfg::SaveTarget::Other:
      error = text::F(Id::CliSaveNotAFile, {path});
      return false;
    default:
      return true;  // a folder is refused by the write, with the system's reason
  }
}

bool SaveSettings(const ModuleProfile& profile, const proto::Record& record,
                  const std::string& path, bool force, std::string& error) {
  if (!SaveAllowed(path, force, error)) return false;
  if (force) platform::AllowReplacing(path);
  int err = 0;
  const settings::Setting* unvalued = nullptr;
  std::string failed;
  if (settings::SaveSettingsFile(profile, record, path, err, &unvalued, &failed)) return true;
  // The setting's raw code is shown, and nothing was written.
  if (unvalued != nullptr) {
    error = text::F(Id::CliSaveNoValue,
                    {path, unvalued->key, std::to_string(settings::Code(unvalued->id, record))});
  } else if (failed.empty() || failed == path) {
    error = text::F(Id::CliSaveFailed, {path, ReadReason(path, err)});
  } else {
    // The reason belongs to the step that failed, which may be the temporary file or the folder.
    error = text::F(Id::CliSaveStepFailed, {path, failed, cfg::SystemReason(err)});
  }
  return false;
}

}  // namespace cli
