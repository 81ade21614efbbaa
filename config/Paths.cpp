/*
 * Finds and adds path separators; only a folder's last character is tested, so "a/b" becomes
 * "a/b/" and "" becomes the separator alone.
 */
#include "config/Paths.h"

namespace cfg {

size_t LastSeparator(const std::string& path) { return path.find_last_of(kPathSeparators); }

std::string WithSeparator(std::string folder) {
  if (folder.empty() ||
      folder.find_first_of(kPathSeparators, folder.size() - 1) == std::string::npos)
    folder += kPathSeparator;
  return folder;
}

}  // namespace cfg
