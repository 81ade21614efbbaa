#pragma once
// The system's side of the code page conversion (config/Gbk.h): iconv on POSIX systems, the code
// page functions on Windows. Both take GB18030, which holds every GBK character.
#include <string>

namespace cfg::gbk {

// Each byte that does not start a sequence that converts becomes one "?", and the conversion
// goes on after it.
std::string Gb18030ToUtf8(const std::string& bytes);
std::string Utf8ToGb18030(const std::string& utf8);

// False where the system knows GBK only (code page 936; Wine has no 54936): then GB18030's
// four-byte sequences become "?", and the few two-byte codes in which the two differ follow
// GBK.
bool CoversGb18030();

}  // namespace cfg::gbk
