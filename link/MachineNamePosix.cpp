/*
 * Reads the host name with gethostname; empty on failure.
 */
#include <unistd.h>

#include "link/MachineName.h"

namespace machine {

std::string Name() {
  char name[256] = {};
  // The last byte, already zero, is kept back as the terminator.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace machine
