/*
 * Splits the executable's path at its last separator into the folder and the bare name; each falls
 * back when the system cannot give the path.
 */
#include "config/ExeDir.h"

#include "config/Paths.h"

std::string GetExeDir() {
  const std::string path = ExecutablePath();
  const size_t slash = cfg::LastSeparator(path);
  if (slash == std::string::npos) return std::string(".") + cfg::kPathSeparator;
  return path.substr(0, slash + 1);  // "/" for an executable in the root folder
}

std::string ExeDirOr(const std::string& given) {
  if (given.empty()) return GetExeDir();
  return cfg::WithSeparator(given);
}

std::string GetAppName() {
  const std::string path = ExecutablePath();
  const size_t slash = cfg::LastSeparator(path);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // A dot at index 0 is kept, so ".x" stays ".x", while "a.b.c" becomes "a.b".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name.empty() ? std::string("Tesmar") : name;
}
