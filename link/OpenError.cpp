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

std::string Describe(OpenError error, const std::string& where, const std::string& group,
                     const std::string& detail) {
  switch (error) {
    case OpenError::None:
      return {};
    case OpenError::Missing:
      return "设备不存在：" + where;
    case OpenError::Busy:
      return "设备正被其他程序占用：" + where;
    case OpenError::Permission:
      if (group.empty()) return "没有权限打开" + where + "：请检查设备的访问权限。";
      return "没有权限打开" + where + "：用户必须属于“" + group + "”组，加入后需重新登录。";
    case OpenError::Other:
      break;
  }
  if (detail.empty()) return "无法打开设备：" + where;
  return "无法打开设备：" + where + "（" + detail + "）";
}

}  // namespace serialerr
