#include <windows.h>

#include "config/GbkConvert.h"
#include "config/Utf16.h"

namespace cfg::gbk {

namespace {

// GB18030 is the code page of the files' superset; a system without it has only GBK.
UINT FilesCodePage() {
  static const UINT page = IsValidCodePage(54936) ? 54936 : 936;
  return page;
}

bool Between(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

// The length of the two- or four-byte GB18030 sequence that starts at s[i], by its form alone; 0
// when no such sequence starts there.
size_t SequenceAt(const std::string& s, size_t i) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if (!Between(at(0), 0x81, 0xFE) || i + 1 >= s.size()) return 0;
  if (Between(at(1), 0x40, 0x7E) || Between(at(1), 0x80, 0xFE)) return 2;
  if (Between(at(1), 0x30, 0x39) && i + 3 < s.size() && Between(at(2), 0x81, 0xFE) &&
      Between(at(3), 0x30, 0x39))
    return 4;
  return 0;
}

}  // namespace

std::string Gb18030ToUtf8(const std::string& bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      wide += static_cast<wchar_t>(bytes[i++]);
      continue;
    }
    // One sequence at a time, so that a bad one costs a "?" and not the whole text.
    const size_t n = SequenceAt(bytes, i);
    wchar_t chars[4];
    const int got = n == 0 ? 0
                           : MultiByteToWideChar(FilesCodePage(), MB_ERR_INVALID_CHARS,
                                                 bytes.data() + i, static_cast<int>(n), chars, 4);
    if (got > 0) {
      wide.append(chars, static_cast<size_t>(got));
      i += n;
    } else {
      wide += L'?';
      ++i;
    }
  }
  return Narrow(wide);
}

std::string Utf8ToGb18030(const std::string& utf8) {
  const std::wstring wide = Widen(utf8, L'?');
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n =
      WideCharToMultiByte(FilesCodePage(), 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string(wide.size(), '?');
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(FilesCodePage(), 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

bool CoversGb18030() { return FilesCodePage() == 54936; }

}  // namespace cfg::gbk
