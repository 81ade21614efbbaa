/*
 * Reads the computer name in UTF-16 and converts it to UTF-8; empty on failure.
 */
#include <windows.h>

#include "link/MachineName.h"

namespace machine {

std::string Name() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size) || size == 0) return {};
  // On success size counts characters without the terminator, so passing it as the length leaves
  // no trailing NUL. This first call only measures the bytes needed.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(size), nullptr, 0,
                                        nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(size), out.data(), bytes, nullptr,
                        nullptr);
  return out;
}

}  // namespace machine
