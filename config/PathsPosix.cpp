/*
 * POSIX has one separator, and a path is absolute exactly when it starts with it.
 */
#include "config/Paths.h"

namespace cfg {

const char kPathSeparator = '/';
const char kPathSeparators[] = "/";

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

}  // namespace cfg
