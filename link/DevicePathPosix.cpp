// Device paths on Linux: any value with a slash; links are resolved, so that a device named
// twice (its node, its by-id link) is one device.
#include <filesystem>
#include <system_error>

#include "link/OpenError.h"
#include "link/Targets.h"

namespace modlink {

bool IsDevicePath(const std::string& value) { return value.find('/') != std::string::npos; }

bool DeviceOf(const std::string& path, std::string& device, SerialLibrary::OpenFailure& failure) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  if (ec) {
    const SerialLibrary::OpenError error = serialerr::FromErrno(ec.value());
    const SerialLibrary::Access access = error == SerialLibrary::OpenError::Permission
                                             ? serialerr::AccessOf(path)
                                             : SerialLibrary::Access{};
    failure = {error, path, access, ec.message()};
    return false;
  }
  device = canonical.string();
  return true;
}

}  // namespace modlink
