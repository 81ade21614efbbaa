#include "config/UserDirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace cfg {

namespace {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      IsAbsolute(found->pw_dir))
    return found->pw_dir;
  return {};
}

std::string UserDir(const char* variableValue, const std::string& home, const char* fallback) {
  std::string base;
  if (IsAbsolute(variableValue)) {
    base = variableValue;
  } else if (IsAbsolute(home.c_str())) {
    base = WithSlash(home) + fallback;
  } else {
    return {};
  }
  return WithSlash(WithSlash(base) + kUserFolderName);
}

std::string UserConfigDir() { return UserDir(std::getenv("XDG_CONFIG_HOME"), HomeDir(), ".config"); }

std::string UserStateDir() { return UserDir(std::getenv("XDG_STATE_HOME"), HomeDir(), ".local/state"); }

}  // namespace cfg
