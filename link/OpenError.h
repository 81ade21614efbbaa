#pragma once
// Why a serial device could not be opened, in words for the user.
#include <string>

#include "link/SerialLibrary.h"
#include "res/Texts.h"

namespace serialerr {

// The cause behind an errno of open(), flock() or ioctl(TIOCEXCL) on a serial device. (On
// Windows, Win32SerialLibrary maps the system's own error codes.)
SerialLibrary::OpenError FromErrno(int err);

// Who may open the file at path: its owner, group and permission bits. Not known when it
// cannot be told. POSIX systems only: on Windows access rights are no matter of a group.
SerialLibrary::Access AccessOf(const std::string& path);

// One sentence that names the cause, in lang:
//   Missing     "设备不存在：<where>"
//   Busy        "设备正被其他程序占用：<where>"
//   Permission  by who may open the device (failure.access):
//               a group that may read and write it, other than the system's own: the user must
//                 join that group and log in again;
//               only the owner: it says so, with the owner and the mode, and asks for the
//                 administrator (a udev rule that gives the device to a group such as dialout);
//               the owner and the system's group: the same, naming that group;
//               not known, or everyone may: the device's access rights are to be checked.
//   Other       "无法打开设备：<where>（<detail>）"
// None gives "".
std::string Describe(const SerialLibrary::OpenFailure& failure, text::Lang lang = text::Current());

}  // namespace serialerr
