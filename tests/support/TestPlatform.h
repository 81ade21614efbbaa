#pragma once
// The few things that tests do differently on POSIX systems and on Windows, in one place.
#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <stdlib.h>
#else
#include <sys/stat.h>
#include <unistd.h>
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

// Takes the right to create files in a folder away, or gives it back. False where that cannot
// be done: for root, who may write anywhere, and on Windows, whose read-only attribute does not
// keep anyone from writing in a folder.
inline bool SetFolderWritable(const std::string& dir, bool writable) {
#ifdef _WIN32
  (void)dir;
  (void)writable;
  return false;
#else
  if (geteuid() == 0) return false;
  return chmod(dir.c_str(), writable ? 0755 : 0555) == 0;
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
