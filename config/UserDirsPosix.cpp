/*
 * Supplies the Linux side of the user folders: the fallback names below home, the home folder
 * itself, and the values of the XDG variables read from the environment.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "config/Paths.h"
#include "config/UserDirs.h"

namespace cfg {

const char kConfigFallback[] = ".config";
const char kStateFallback[] = ".local/state";
const char kDataFallback[] = ".local/share";

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both give an empty string.
  return value != nullptr ? value : "";
}

}  // namespace

std::string HomeDir() {
  const std::string home = Variable("HOME");
  if (IsAbsolutePath(home)) return home;
  // sysconf returns -1 when it gives no limit; the buffer for getpwuid_r's strings is then 16384
  // bytes.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // Only a successful lookup whose entry has an absolute home is used; anything else gives an
  // empty result.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && IsAbsolutePath(found->pw_dir))
    return found->pw_dir;
  return {};
}

std::string ConfigHomeSetting() { return Variable("XDG_CONFIG_HOME"); }

std::string StateHomeSetting() { return Variable("XDG_STATE_HOME"); }

std::string DataHomeSetting() { return Variable("XDG_DATA_HOME"); }

}  // namespace cfg
