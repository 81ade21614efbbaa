// Device paths on Windows: any value with a slash or a backslash.
#include <windows.h>

#include "config/Utf16.h"
#include "link/Targets.h"

namespace modlink {

bool IsDevicePath(const std::string& value) {
  return value.find_first_of("\\/") != std::string::npos;
}

bool DeviceOf(const std::string& path, std::string& device, SerialLibrary::OpenFailure& failure) {
  // A device path such as \\.\COM3 names the device itself: only opening it tells whether it
  // is there. Any other path must name something that exists; the serial library refuses what
  // is no comm device.
  if (path.rfind("\\\\.\\", 0) != 0 &&
      GetFileAttributesW(cfg::Widen(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
    failure = {SerialLibrary::OpenError::Missing, path};
    return false;
  }
  device = path;
  return true;
}

}  // namespace modlink
