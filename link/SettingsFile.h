#pragma once
// A module's settings in a saved settings file: the file that the window's "保存" writes
// (Tesmar.ini), that `tesmar-cli read --save` writes and `write --from` reads, and that the
// window's settings-file menu items load and save. Only the module keys are read and written
// (ModuleBaud, ModuleParity, ModuleSpeed, ModuleChannelNumber, ModuleCarrierFrequency,
// ModuleAddress, ModuleTxPower; values in code page 936); the serial line's keys of the file are
// left to the window's own start-up.
#include <bitset>
#include <string>
#include <string_view>

#include "config/ModuleProfile.h"
#include "link/Settings.h"

namespace settings {

// The module settings that a file holds, as texts (UTF-8), unchecked; given says which.
struct FileTexts {
  Texts texts;
  std::bitset<kCount> given;
};

// The module settings in the bytes of a file; a later line of a key replaces an earlier one, as
// when the window reads the file.
FileTexts ParseSettingsFile(std::string_view bytes);
// The same from the file at path. False with the system's error number when it cannot be read
// (cfg::ReadSmallFile's limits).
bool ReadSettingsFile(const std::string& path, FileTexts& out, int& error);

// All seven module settings.
inline std::bitset<kCount> AllSettings() { return std::bitset<kCount>().set(); }

// The file's bytes with the module settings of record that saved names: the lines of old that
// hold none of their keys (the window's serial line settings, and the lines of a setting left
// out) kept first, then their keys in the file's order, in code page 936 with CR LF. False, with
// the setting in unvalued, when a code of record has no value for the profile.
bool FormatSettingsFile(const ModuleProfile& profile, const proto::Record& record,
                        std::string_view old, std::string& bytes, const Setting** unvalued,
                        std::bitset<kCount> saved = AllSettings());

// Saves the module settings of record that saved names into the file at path as
// FormatSettingsFile lays them out, replacing the file whole (cfg::WriteFileAtomic). A file that
// is there but cannot be read is left as it is. False with unvalued set (error 0) when a code has
// no value, or with the system's error number when the file cannot be read or written, and in
// *failedPath (when given) the file of the step that failed (cfg::WriteFileAtomic).
bool SaveSettingsFile(const ModuleProfile& profile, const proto::Record& record,
                      const std::string& path, int& error, const Setting** unvalued,
                      std::string* failedPath = nullptr, std::bitset<kCount> saved = AllSettings());

}  // namespace settings
