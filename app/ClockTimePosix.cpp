#include <vector>

#include "app/TesmarClock.h"

namespace clocktext {

std::string FormatUtf8(const std::tm& when, const char* format, size_t maxBytes) {
  std::vector<char> buffer(maxBytes + 1);
  // strftime returns 0 when the text does not fit.
  const size_t n = std::strftime(buffer.data(), buffer.size(), format, &when);
  return std::string(buffer.data(), n);
}

bool LocalTime(std::time_t when, std::tm& local) { return localtime_r(&when, &local) != nullptr; }

}  // namespace clocktext
