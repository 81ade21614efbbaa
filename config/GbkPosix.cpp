/*
 * Converts with iconv through a 256-byte buffer, appending each filled part until all input is
 * used; the input comes back unchanged when iconv cannot open the pair.
 */
#include <iconv.h>

#include <cerrno>

#include "config/GbkConvert.h"

namespace cfg::gbk {

namespace {

std::string Convert(const std::string& in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;
  std::string out;
  char buffer[256];
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    // E2BIG only means the buffer filled, so the loop empties it and goes on. The reset call
    // clears any shift state before the next byte.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // An invalid or cut-off sequence: show one "?" for its first byte and go on after it.
      out += '?';
      ++src;
      --srcLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string Gb18030ToUtf8(const std::string& bytes) { return Convert(bytes, "UTF-8", "GB18030"); }

std::string Utf8ToGb18030(const std::string& utf8) { return Convert(utf8, "GB18030", "UTF-8"); }

bool CoversGb18030() { return true; }

}  // namespace cfg::gbk
