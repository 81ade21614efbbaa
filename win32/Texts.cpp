#include "win32/Texts.h"

#include "config/ExeDir.h"
#include "config/Utf16.h"
#include "res/Texts.h"

namespace win32 {

DialogFontSpec DialogFont() {
  if (text::Current() == text::Lang::Zh) return {L"宋体", 9, false};
  return {L"MS Shell Dlg 2", 8, true};
}

bool NeedsCjkFont(const std::wstring& text) {
  for (wchar_t c : text) {
    // The CJK radicals, punctuation, kana, bopomofo and ideographs; the compatibility
    // ideographs; the full-width forms. A surrogate is a character beyond them, most often an
    // ideograph of the extensions.
    if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
        (c >= 0xD800 && c <= 0xDFFF))
      return true;
  }
  return false;
}

HFONT CjkFontLike(HFONT font) {
  LOGFONTW description{};
  if (!font || !GetObjectW(font, sizeof description, &description)) return nullptr;
  description.lfCharSet = GB2312_CHARSET;
  lstrcpynW(description.lfFaceName, L"宋体", LF_FACESIZE);
  return CreateFontIndirectW(&description);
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
