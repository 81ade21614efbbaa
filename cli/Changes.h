#pragma once
// The settings that a write changes, checked against the module type's profile before anything
// is sent: from --set KEY=VALUE and from a saved settings file; and the other way, a module's
// settings saved into such a file (--save). The keys and the rule of each value are those of
// link/Settings.h; the messages are the tool's, in the texts' language.
#include <cstdint>
#include <string>
#include <vector>

#include "config/ModuleProfile.h"
#include "link/Settings.h"

namespace cli {

using Changes = settings::Changes;

// Values for a message, ", " between them; past a dozen, "...".
std::string ListOf(const std::vector<std::string>& values);

// A whole decimal integer, nothing before or after it.
bool ParseWholeInt(const std::string& text, int32_t& out);
// What a setting accepts, for a message: "one of 1200, 2400, ...", "a whole number from 0 to
// 255", the profile's frequency range and step, or its power list.
std::string Accepted(const ModuleProfile& profile, settings::Id id);

// Checks one KEY=VALUE and records it; a later value of a key replaces an earlier one. Refused,
// with a message that names the key, the value and what is accepted: an unknown key or a value
// that the setting does not take.
bool AddSetting(const ModuleProfile& profile, const std::string& key, const std::string& value,
                Changes& changes, std::string& error);

// Takes the module settings of a saved settings file as the window writes it (ModuleBaud,
// ModuleParity, ModuleSpeed, ModuleCarrierFrequency, ModuleChannelNumber, ModuleAddress,
// ModuleTxPower; the values in code page 936). The file's serial line keys are not used: the
// line comes from the command line. Refused: a file that cannot be read (with the system's
// reason), a refused value.
bool AddSavedFile(const ModuleProfile& profile, const std::string& path, Changes& changes,
                  std::string& error);

// Saves the module settings of record into the file at path as AddSavedFile reads them: the
// module keys of the saved settings file in its order, in code page 936 with CR LF, replacing
// the file whole (cfg::WriteFileAtomic). The lines of a file already there that hold no module
// key (the window's serial line settings) are kept before them; a file that is there but cannot
// be read is left as it is. False with a message when the file cannot be written or a setting's
// code has no value for the profile (nothing is written then), or when SaveAllowed refuses.
bool SaveSettings(const ModuleProfile& profile, const proto::Record& record,
                  const std::string& path, bool force, std::string& error);

// Whether --save may replace what stands at path, as cp does without -f: nothing or a regular
// file that the user may write, yes; a symbolic link (which a save would replace with a file)
// or a read-only file only with force; a device, a FIFO or a socket never. False with a message.
bool SaveAllowed(const std::string& path, bool force, std::string& error);

}  // namespace cli
