#pragma once
// Why a serial device could not be opened, in words for the user.
#include <string>

#include "link/SerialLibrary.h"
#include "res/Texts.h"

namespace serialerr {

// The cause behind an errno of open(), flock() or ioctl(TIOCEXCL) on a serial device. (On
// Windows, Win32SerialLibrary maps the system's own error codes.)
SerialLibrary::OpenError FromErrno(int err);

// The name of the group that owns the file at path; empty when it cannot be told. POSIX systems
// only: on Windows access rights are no matter of a group.
std::string OwningGroup(const std::string& path);

// One sentence that names the cause, in lang:
//   Missing     "设备不存在：<where>"
//   Busy        "设备正被其他程序占用：<where>"
//   Permission  "没有权限打开<where>：用户必须属于“<group>”组，加入后需重新登录。"
//   Other       "无法打开设备：<where>（<detail>）"
// An empty group gives a sentence that asks for the device's access rights instead. None gives
// "".
std::string Describe(const SerialLibrary::OpenFailure& failure, text::Lang lang = text::Current());

}  // namespace serialerr
