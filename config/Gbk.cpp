/*
 * Pure ASCII text is returned as it stands in both directions, since those bytes mean the same in
 * GB18030 and UTF-8.
 */
#include "config/Gbk.h"

#include "config/GbkConvert.h"

namespace {

bool IsAscii(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) {
  return IsAscii(gbk) ? gbk : cfg::gbk::Gb18030ToUtf8(gbk);
}

std::string Utf8ToGbk(const std::string& utf8) {
  return IsAscii(utf8) ? utf8 : cfg::gbk::Utf8ToGb18030(utf8);
}
