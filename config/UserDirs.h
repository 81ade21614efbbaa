#pragma once
// The user's own folders, where an installed program keeps its settings and its state: after the
// XDG base directory rules on Linux, the user's application data folders on Windows.
#include <string>

namespace cfg {

// The program's folder name inside the user's folders.
constexpr char kUserFolderName[] = "tesmar";

// The base folders below the home folder when their variable names none:
//   settings  ".config" (Linux), "AppData\Roaming" (Windows)
//   state     ".local/state" (Linux), "AppData\Local" (Windows)
extern const char kConfigFallback[];
extern const char kStateFallback[];
//   data      ".local/share" (Linux), "AppData\Local" (Windows)
extern const char kDataFallback[];

// The user's home folder: $HOME when it is an absolute path, else the home of the password
// database's entry for the user (Windows: %USERPROFILE%); empty when none can be had.
std::string HomeDir();

// The values of the variables that name the base folders, as set (empty when unset):
// $XDG_CONFIG_HOME and $XDG_STATE_HOME on Linux, %APPDATA% and %LOCALAPPDATA% on Windows.
std::string ConfigHomeSetting();
std::string StateHomeSetting();
// $XDG_DATA_HOME on Linux, %LOCALAPPDATA% on Windows.
std::string DataHomeSetting();

// "<base>/tesmar/", where base is the variable's value when that is an absolute path, else
// home + "/" + fallback (a relative or empty value is ignored, as the XDG rules ask). Empty when
// no absolute base can be had.
std::string UserDir(const char* variableValue, const std::string& home, const char* fallback);

// The settings of an installed program: $XDG_CONFIG_HOME/tesmar/ (~/.config/tesmar/), on Windows
// %APPDATA%\tesmar\ (roaming with the user, as settings do).
std::string UserConfigDir();
// What the program remembers between runs that is not a setting, such as the numbers of the
// serial ports: $XDG_STATE_HOME/tesmar/ (~/.local/state/tesmar/), on Windows
// %LOCALAPPDATA%\tesmar\ (this machine's alone).
std::string UserStateDir();
// What the program keeps for the user that is neither a setting nor a passing state, such as the
// station's journal: $XDG_DATA_HOME/tesmar/ (~/.local/share/tesmar/), on Windows
// %LOCALAPPDATA%\tesmar\.
std::string UserDataDir();

}  // namespace cfg
