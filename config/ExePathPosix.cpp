/*
 * Reads the /proc/self/exe link; readlink adds no terminator, so its count sets the string's
 * length.
 */
#include <limits.h>
#include <unistd.h>

#include "config/ExeDir.h"

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}
