#pragma once
// The few things that tests do differently on POSIX systems and on Windows, in one place.
#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <stdlib.h>
#endif

namespace testplatform {

// Whether the C library's strftime() takes a leap second (tm_sec 60); the one of Windows
// refuses it, and its localtime() never gives one.
#ifdef _WIN32
constexpr bool kLeapSeconds = false;
#else
constexpr bool kLeapSeconds = true;
#endif

inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnv(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

inline bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(
      std::filesystem::symlink_status(std::filesystem::u8path(path), ec));
}

inline bool MakeFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::create_directory(std::filesystem::u8path(path), ec);
}

}  // namespace testplatform
