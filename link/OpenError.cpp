/*
 * Sorts the errno of a failed open into four kinds and turns an open failure into a message in the
 * given language. A permission failure is worded from the device's mode bits, owner and group, so
 * it names who may open the device; LastOpenErrorText describes a port's last failed open.
 */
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
    // Any errno not listed here, zero included, is Other.
    default:
      return OpenError::Other;
  }
}

namespace {

// "crw-rw---- root dialout", as ls shows a file.
std::string ModeText(const SerialLibrary::Access& a) {
  std::string text(1, a.type);
  const char* letters = "rwx";
  // Bits 8..0 pick "rwx" cyclically: bit 8 gives r, bit 7 w, bit 6 x. Perms 0660 gives
  // "rw-rw----".
  for (int bit = 8; bit >= 0; --bit) text += (a.perms >> bit) & 1u ? letters[(8 - bit) % 3] : '-';
  return text + " " + a.owner + " " + a.group;
}

std::string DescribePermission(const SerialLibrary::OpenFailure& f, text::Lang lang) {
  using text::Id;
  const SerialLibrary::Access& a = f.access;
  // The group or others count only with both read and write (060, 006); read alone is not enough.
  const bool groupMay = (a.perms & 060u) == 060u;
  const bool othersMay = (a.perms & 006u) == 006u;
  // Not known, or the bits let everyone in: something else than the bits refused it.
  if (!a.known || othersMay) return text::Format(Id::NoPermission, {f.where}, lang);
  // Checked in order: unknown or open to others, then group access (ordinary or system group),
  // else owner only.
  if (groupMay && !a.systemGroup)
    return text::Format(Id::NoPermissionGroup, {f.where, a.group}, lang);
  if (groupMay)
    return text::Format(Id::NoPermissionSystemGroup, {f.where, a.group, ModeText(a)}, lang);
  return text::Format(Id::NoPermissionOwnerOnly, {f.where, a.owner, ModeText(a)}, lang);
}

}  // namespace

std::string Describe(const SerialLibrary::OpenFailure& failure, text::Lang lang) {
  using text::Id;
  // The path is the user's or a device's name: shown, control characters and all.
  SerialLibrary::OpenFailure f = failure;
  f.where = text::Visible(failure.where);
  switch (f.error) {
    case OpenError::None:
      return {};
    case OpenError::Missing:
      return text::Format(Id::DeviceMissing, {f.where}, lang);
    case OpenError::Busy:
      return text::Format(Id::DeviceBusy, {f.where}, lang);
    case OpenError::Permission:
      return DescribePermission(f, lang);
    case OpenError::Other:
      break;
  }
  // A non-serial device overrides the library's detail; with no detail, the shorter message is
  // used.
  const std::string detail = f.notSerialDevice ? text::Get(Id::NotSerialDevice, lang) : f.detail;
  if (detail.empty()) return text::Format(Id::CannotOpenDevice, {f.where}, lang);
  return text::Format(Id::CannotOpenDeviceDetail, {f.where, detail}, lang);
}

}  // namespace serialerr

std::string SerialLibrary::LastOpenErrorText(int port) const {
  return serialerr::Describe(LastOpenFailure(port));
}
