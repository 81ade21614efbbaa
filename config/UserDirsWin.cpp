#include <cstdlib>

#include "config/Paths.h"
#include "config/UserDirs.h"
#include "config/Utf16.h"

namespace cfg {

const char kConfigFallback[] = "AppData\\Roaming";
const char kStateFallback[] = "AppData\\Local";
const char kDataFallback[] = "AppData\\Local";

namespace {

// The environment's value in UTF-8: the narrow getenv() gives the ANSI code page's bytes.
std::string Variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? Narrow(value) : "";
}

}  // namespace

std::string HomeDir() {
  const std::string home = Variable(L"USERPROFILE");
  return IsAbsolutePath(home) ? home : std::string();
}

std::string ConfigHomeSetting() { return Variable(L"APPDATA"); }

std::string StateHomeSetting() { return Variable(L"LOCALAPPDATA"); }

std::string DataHomeSetting() { return Variable(L"LOCALAPPDATA"); }

}  // namespace cfg
