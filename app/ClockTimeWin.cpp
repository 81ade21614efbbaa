#include <cwchar>
#include <vector>

#include "app/TesmarClock.h"
#include "config/Utf16.h"

namespace clocktext {

std::string FormatUtf8(const std::tm& when, const char* format, size_t maxBytes) {
  // No UTF-16 character takes fewer UTF-8 bytes than itself: a text that fits in maxBytes fits
  // in maxBytes characters.
  std::vector<wchar_t> buffer(maxBytes + 1);
  const size_t n = std::wcsftime(buffer.data(), buffer.size(), cfg::Widen(format).c_str(), &when);
  const std::string text = cfg::Narrow(std::wstring(buffer.data(), n));
  return text.size() <= maxBytes ? text : std::string();
}

bool LocalTime(std::time_t when, std::tm& local) { return localtime_s(&local, &when) == 0; }

}  // namespace clocktext
