#pragma once
// The user's own folders after the XDG base directory rules: where an installed program keeps
// its settings and its state.
#include <string>

namespace cfg {

// The program's folder name inside the user's folders.
constexpr char kUserFolderName[] = "tesmar";

// The user's home folder: $HOME when it is an absolute path, else the home of the password
// database's entry for the user; empty when neither can be had.
std::string HomeDir();

// "<base>/tesmar/", where base is the variable's value when that is an absolute path, else
// home + "/" + fallback (a relative or empty value is ignored, as the rules ask). Empty when no
// absolute base can be had.
std::string UserDir(const char* variableValue, const std::string& home, const char* fallback);

// $XDG_CONFIG_HOME/tesmar/ (~/.config/tesmar/): the settings of an installed program.
std::string UserConfigDir();
// $XDG_STATE_HOME/tesmar/ (~/.local/state/tesmar/): what the program remembers between runs
// that is not a setting, such as the numbers of the serial ports.
std::string UserStateDir();

}  // namespace cfg
