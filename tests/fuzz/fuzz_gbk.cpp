// The conversion between the files' code page 936 and the user interface's UTF-8, both ways:
// whatever the bytes, the window gets valid UTF-8, and what it shows is stored and read back
// unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/Gbk.h"

namespace {

// Well-formed UTF-8: no stray continuation bytes, no cut sequences, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int more = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + more >= s.size()) return false;  // cut off
    for (int k = 1; k <= more; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::string shown = GbkToUtf8(bytes);  // file bytes as the window shows them
  if (!IsUtf8(shown)) std::abort();
  if (GbkToUtf8(Utf8ToGbk(shown)) != shown) std::abort();  // saved and read back

  const std::string stored = Utf8ToGbk(bytes);  // whatever a control might hold
  if (!IsUtf8(GbkToUtf8(stored))) std::abort();
  return 0;
}
