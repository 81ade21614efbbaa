/*
 * Finds the running executable through the /proc/self/exe link. From its path it derives the
 * executable's folder, with its trailing slash, and the bare program name.
 */
#include "app/ExeDir.h"

#include <limits.h>
#include <unistd.h>

namespace {

std::string ExePath() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // A failed or empty read gives an empty path, which both callers below handle.
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::string GetExeDir() {
  const std::string path = ExePath();
  const size_t slash = path.rfind('/');
  // An empty path has no slash and lands here.
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);  // "/" for an executable in the root folder
}

std::string ExeDirOr(const std::string& given) {
  if (given.empty()) return GetExeDir();
  return given.back() == '/' ? given : given + '/';
}

std::string GetAppName() {
  const std::string path = ExePath();
  std::string name = path.substr(path.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  // A leading dot, as in ".tesmar", is kept as part of the name.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name.empty() ? std::string("Tesmar") : name;
}
