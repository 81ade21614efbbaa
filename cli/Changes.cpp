#include "cli/Changes.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <vector>

#include "cli/Platform.h"
#include "config/Gbk.h"
#include "config/KeyValue.h"
#include "config/SavedSettings.h"
#include "config/TextFile.h"
#include "res/Texts.h"

namespace cli {
namespace {

using text::Id;

std::string Refusal(const ModuleProfile& profile, const std::string& key,
                    const std::string& value, const settings::Setting& s) {
  return text::F(Id::CliValueRefused, {key, value, s.key, Accepted(profile, s.id)});
}

// The module settings of the saved settings file, in the file's order.
std::vector<const settings::Setting*> SavedSettings() {
  std::vector<const settings::Setting*> saved;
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
  for (size_t i = 0; i < values.size() && i < kShown; ++i) list += (i ? ", " : "") + values[i];
  if (values.size() > kShown) list += ", ...";
  return list;
}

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
      return text::F(Id::CliOneOf, {choices});
    case settings::Kind::Byte:
      return text::T(Id::CliWholeByte);
    case settings::Kind::Frequency:
      return text::F(Id::CliFrequencyRange, {settings::FrequencyText(profile.freqStart, 0),
                                             settings::FrequencyTop(profile.freqStart)});
    case settings::Kind::Power:
      return text::F(Id::CliPowerList, {choices});
  }
  return {};
}

bool AddSetting(const ModuleProfile& profile, const std::string& key, const std::string& value,
                Changes& changes, std::string& error) {
  const settings::Setting* s = settings::OfKey(key);
  if (s == nullptr) {
    error = text::F(Id::CliUnknownKey, {key, settings::KeyList()});
    return false;
  }
  if (changes.Set(profile, s->id, value)) return true;
  error = Refusal(profile, key, value, *s);
  return false;
}

bool AddSavedFile(const ModuleProfile& profile, const std::string& path, Changes& changes,
                  std::string& error) {
  const std::vector<const settings::Setting*> wanted = SavedSettings();
  std::vector<std::string> keys;
  for (const settings::Setting* s : wanted) keys.emplace_back(cfg::SavedKey(s->saved));
  std::string bytes;
  int err = 0;
  if (!cfg::ReadSmallFile(path, bytes, &err)) {
    error = text::F(Id::CliCannotRead, {path, cfg::SystemReason(err)});
    return false;
  }
  // A later line of a key replaces an earlier one, as when the window reads the file; so the
  // values are checked once the whole file is read.
  std::vector<std::string> values(keys.size());
  std::vector<bool> given(keys.size(), false);
  cfg::ParseKeyValues(bytes, keys, [&](size_t k, const std::string& value) {
    values[k] = GbkToUtf8(value);
    given[k] = true;
  });
  for (size_t k = 0; k < keys.size(); ++k) {
    if (!given[k] || changes.Set(profile, wanted[k]->id, values[k])) continue;
    error = text::F(Id::CliInFile, {path, Refusal(profile, keys[k], values[k], *wanted[k])});
    return false;
  }
  return true;
}

bool SaveAllowed(const std::string& path, bool force, std::string& error) {
  switch (platform::KindOf(path)) {
    case platform::FileKind::Link:
      if (force) return true;
      error = text::F(Id::CliSaveIsLink, {path});
      return false;
    case platform::FileKind::ReadOnly:
      if (force) return true;
      error = text::F(Id::CliSaveReadOnly, {path});
      return false;
    case platform::FileKind::Other:
      error = text::F(Id::CliSaveNotAFile, {path});
      return false;
    default:
      return true;  // a folder is refused by the write, with the system's reason
  }
}

bool SaveSettings(const ModuleProfile& profile, const proto::Record& record,
                  const std::string& path, bool force, std::string& error) {
  if (!SaveAllowed(path, force, error)) return false;
  std::vector<std::pair<std::string, std::string>> lines;
  std::vector<std::string> keys;
  for (const settings::Setting* s : SavedSettings()) {
    keys.emplace_back(cfg::SavedKey(s->saved));
    const std::string value = settings::Text(profile, s->id, record);
    if (value.empty()) {
      error = text::F(Id::CliSaveNoValue,
                      {path, s->key, std::to_string(settings::Code(s->id, record))});
      return false;
    }
    lines.emplace_back(cfg::SavedKey(s->saved), Utf8ToGbk(value));
  }
  std::string old;
  int err = 0;
  if (!cfg::ReadSmallFile(path, old, &err) && err != ENOENT) {
    error = text::F(Id::CliSaveFailed, {path, cfg::SystemReason(err)});
    return false;
  }
  std::string bytes;
  cfg::ForEachLine(old, [&](std::string_view line) {
    const std::vector<std::string> tokens = cfg::SplitTokens(line, cfg::kSeparators, 1);
    if (tokens.empty() || std::find(keys.begin(), keys.end(), tokens[0]) == keys.end())
      bytes.append(line).append("\r\n");
  });
  bytes += cfg::FormatKeyValueLines(lines);
  if (force) platform::AllowReplacing(path);
  std::string failed;
  if (!cfg::WriteFileAtomic(path, bytes, &err, &failed)) {
    // The reason belongs to the step that failed, which may be the temporary file or the folder.
    error = failed == path ? text::F(Id::CliSaveFailed, {path, cfg::SystemReason(err)})
                           : text::F(Id::CliSaveStepFailed, {path, failed, cfg::SystemReason(err)});
    return false;
  }
  return true;
}

}  // namespace cli
