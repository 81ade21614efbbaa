#include "link/OpenError.h"

#include <cerrno>

namespace serialerr {

using OpenError = SerialLibrary::OpenError;

OpenError FromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return OpenError::Missing;
    case EBUSY:
    case EWOULDBLOCK:
      return OpenError::Busy;
    case EACCES:
    case EPERM:
    case EROFS:
      return OpenError::Permission;
    default:
      return OpenError::Other;
  }
}

std::string Describe(const SerialLibrary::OpenFailure& f, text::Lang lang) {
  using text::Id;
  switch (f.error) {
    case OpenError::None:
      return {};
    case OpenError::Missing:
      return text::Format(Id::DeviceMissing, {f.where}, lang);
    case OpenError::Busy:
      return text::Format(Id::DeviceBusy, {f.where}, lang);
    case OpenError::Permission:
      if (f.group.empty()) return text::Format(Id::NoPermission, {f.where}, lang);
      return text::Format(Id::NoPermissionGroup, {f.where, f.group}, lang);
    case OpenError::Other:
      break;
  }
  const std::string detail = f.notSerialDevice ? text::Get(Id::NotSerialDevice, lang) : f.detail;
  if (detail.empty()) return text::Format(Id::CannotOpenDevice, {f.where}, lang);
  return text::Format(Id::CannotOpenDeviceDetail, {f.where, detail}, lang);
}

}  // namespace serialerr

std::string SerialLibrary::LastOpenErrorText(int port) const {
  return serialerr::Describe(LastOpenFailure(port));
}
