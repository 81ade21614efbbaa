/*
 * Builds the program's folder under a user base folder; the three getters differ only in which
 * setting and fallback they pass to UserDir.
 */
#include "config/UserDirs.h"

#include "config/Paths.h"

namespace cfg {

std::string UserDir(const char* variableValue, const std::string& home, const char* fallback) {
  std::string base;
  if (variableValue != nullptr && IsAbsolutePath(variableValue)) {
    base = variableValue;
  } else if (IsAbsolutePath(home)) {
    // Example: with the variable unset, home /home/u and fallback .config, the result is
    // /home/u/.config/tesmar/.
    base = WithSeparator(home) + fallback;
  } else {
    return {};
  }
  return WithSeparator(WithSeparator(base) + kUserFolderName);
}

std::string UserConfigDir() {
  return UserDir(ConfigHomeSetting().c_str(), HomeDir(), kConfigFallback);
}

std::string UserStateDir() {
  return UserDir(StateHomeSetting().c_str(), HomeDir(), kStateFallback);
}

std::string UserDataDir() { return UserDir(DataHomeSetting().c_str(), HomeDir(), kDataFallback); }

}  // namespace cfg
