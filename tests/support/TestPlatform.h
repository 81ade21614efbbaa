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

// Sets an environment variable, or removes it (value nullptr), for the life of the object; the
// old value comes back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    if (value != nullptr) SetEnv(name, value); else UnsetEnv(name);
  }
  ~ScopedEnv() {
    if (hadOld_) SetEnv(name_.c_str(), old_); else UnsetEnv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool hadOld_ = false;
  std::string old_;
};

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
