/*
 * Asks the system directly: creating files in a folder needs write and search rights, and stat
 * follows links.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "config/RunPlaces.h"

bool FolderWritable(const std::string& dir) { return ::access(dir.c_str(), W_OK | X_OK) == 0; }

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
