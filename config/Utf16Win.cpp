#include "config/Utf16.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

namespace cfg {

namespace {

// The code point of the well-formed sequence at s[i] and its length; 0 length when none starts
// there.
size_t DecodeAt(const std::string& s, size_t i, uint32_t& cp) {
  // The lead byte's range: how many bytes follow, the bits it carries, the least code point
  // that needs that many (anything less is an overlong form).
  struct Lead {
    unsigned char low, high;
    size_t more;
    uint32_t bits, least;
  };
  static const Lead kLeads[] = {
      {0x00, 0x7F, 0, 0x7F, 0}, {0xC2, 0xDF, 1, 0x1F, 0x80},
      {0xE0, 0xEF, 2, 0x0F, 0x800}, {0xF0, 0xF4, 3, 0x07, 0x10000}};
  const auto c = static_cast<unsigned char>(s[i]);
  const Lead* lead = nullptr;
  for (const Lead& l : kLeads)
    if (c >= l.low && c <= l.high) lead = &l;
  if (lead == nullptr) return 0;
  const size_t more = lead->more;
  const uint32_t least = lead->least;
  cp = c & lead->bits;
  if (i + more >= s.size()) return 0;  // cut off
  for (size_t k = 1; k <= more; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return more + 1;
}

}  // namespace

std::wstring Widen(const std::string& utf8, wchar_t replacement) {
  std::wstring out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = 0;
    const size_t n = DecodeAt(utf8, i, cp);
    if (n == 0) {
      out += replacement;
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(cp);
    }
    i += n;
  }
  return out;
}

std::string Narrow(const std::wstring& utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::vector<std::string> CommandLineArguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) args.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace cfg
