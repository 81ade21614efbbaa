#include <windows.h>

#include <vector>

#include "config/ExeDir.h"
#include "config/Utf16.h"

std::string ExecutablePath() {
  // The buffer grows until the path fits: Windows cuts it silently and reports a full buffer.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return cfg::Narrow(std::wstring(buffer.data(), n));
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}
