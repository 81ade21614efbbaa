#include "config/Paths.h"

namespace cfg {

const char kPathSeparator = '\\';
const char kPathSeparators[] = "\\/";

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsAbsolutePath(const std::string& path) {
  // "C:\..." or "C:/...": "C:name" is relative to the drive's current folder.
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsSeparator(path[2]))
    return true;
  // "\\server\share\..." and "\\?\...", "\\.\..."
  return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

}  // namespace cfg
