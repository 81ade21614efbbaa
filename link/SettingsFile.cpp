/*
 * Reads and writes the module keys of a saved settings file. Parsing maps each found key back to
 * its setting and converts its value from code page 936 to UTF-8. Formatting keeps the old lines
 * whose first token is none of the saved keys, then appends the saved keys in the file's order.
 * Saving formats once without the old file to check every value, then reads the file, formats
 * again and writes it whole.
 */
#include "link/SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "config/Gbk.h"
#include "config/KeyValue.h"
#include "config/SavedSettings.h"
#include "config/TextFile.h"

namespace settings {
namespace {

// The module settings of the saved settings file, in the file's order.
std::vector<const Setting*> FileOrder() {
  std::vector<const Setting*> saved;
  for (size_t k = 0; k < cfg::kSavedCount; ++k) {
    // Indices that give no module setting are skipped, so the result may hold fewer than
    // kSavedCount entries.
    const Setting* s = OfSaved(static_cast<cfg::Saved>(k));
    if (s != nullptr) saved.push_back(s);
  }
  return saved;
}

std::vector<std::string> KeysOf(const std::vector<const Setting*>& settings) {
  std::vector<std::string> keys;
  for (const Setting* s : settings) keys.emplace_back(cfg::SavedKey(s->saved));
  return keys;
}

}  // namespace

FileTexts ParseSettingsFile(std::string_view bytes) {
  const std::vector<const Setting*> wanted = FileOrder();
  FileTexts found;
  // k indexes the keys from KeysOf(wanted), which share wanted's order, so wanted[k] is the
  // setting of that key.
  cfg::ParseKeyValues(bytes, KeysOf(wanted), [&](size_t k, const std::string& value) {
    const size_t at = static_cast<size_t>(wanted[k]->id);
    found.texts[at] = GbkToUtf8(value);
    found.given.set(at);
  });
  return found;
}

bool ReadSettingsFile(const std::string& path, FileTexts& out, int& error) {
  std::string bytes;
  error = 0;
  if (!cfg::ReadSmallFile(path, bytes, &error)) return false;
  out = ParseSettingsFile(bytes);
  return true;
}

bool FormatSettingsFile(const ModuleProfile& profile, const proto::Record& record,
                        std::string_view old, std::string& bytes, const Setting** unvalued,
                        std::bitset<kCount> saved) {
  std::vector<const Setting*> order = FileOrder();
  // Settings outside saved lose their keys here, so their old lines survive the filter below.
  order.erase(std::remove_if(order.begin(), order.end(),
                             [&saved](const Setting* s) { return !saved[static_cast<size_t>(s->id)]; }),
              order.end());
  const std::vector<std::string> keys = KeysOf(order);
  std::vector<std::pair<std::string, std::string>> lines;
  for (const Setting* s : order) {
    const std::string value = Text(profile, s->id, record);
    // Fails before bytes is cleared, leaving the caller's buffer as it was.
    if (value.empty()) {
      if (unvalued != nullptr) *unvalued = s;
      return false;
    }
    lines.emplace_back(cfg::SavedKey(s->saved), Utf8ToGbk(value));
  }
  bytes.clear();
  cfg::ForEachLine(old, [&](std::string_view line) {
    const std::vector<std::string> tokens = cfg::SplitTokens(line, cfg::kSeparators, 1);
    // A line with no tokens, such as a blank one, is kept.
    if (tokens.empty() || std::find(keys.begin(), keys.end(), tokens[0]) == keys.end())
      bytes.append(line).append("\r\n");
  });
  bytes += cfg::FormatKeyValueLines(lines);
  return true;
}

bool SaveSettingsFile(const ModuleProfile& profile, const proto::Record& record,
                      const std::string& path, int& error, const Setting** unvalued,
                      std::string* failedPath, std::bitset<kCount> saved) {
  error = 0;
  std::string old, bytes;
  // The empty old makes this a check of values only: an unvalued setting fails with error 0 before
  // the file is read.
  if (!FormatSettingsFile(profile, record, {}, bytes, unvalued, saved)) return false;
  if (!cfg::ReadSmallFile(path, old, &error)) {
    if (failedPath != nullptr) *failedPath = path;
    // A missing file starts from no lines; any other read error leaves the file as it is.
    if (error != ENOENT) return false;
    old.clear();
  }
  error = 0;
  // The result is ignored because the first call already found a value for every setting.
  FormatSettingsFile(profile, record, old, bytes, unvalued, saved);
  return cfg::WriteFileAtomic(path, bytes, &error, failedPath);
}

}  // namespace settings
