#include "win32/Texts.h"

#include "config/ExeDir.h"
#include "config/Utf16.h"
#include "res/Texts.h"

namespace win32 {

DialogFontSpec DialogFont() {
  if (text::Current() == text::Lang::Zh) return {L"宋体", 9, false};
  return {L"MS Shell Dlg 2", 8, true};
}

std::wstring Text(const std::string& utf8) { return cfg::Widen(utf8); }

std::string FromControl(const std::wstring& text) { return cfg::Narrow(text); }

std::string AppCaption() { return GetAppName(); }

std::string VersionText(const char* version) { return GetAppName() + " " + version; }

std::wstring ResourceText(const char* utf8) { return cfg::Widen(text::Tr(utf8)); }

WORD BoxLanguage() {
  return text::Current() == text::Lang::Zh ? MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)
                                           : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

}  // namespace win32
