#include "win32/Texts.h"

#include "app/HyperLinkRules.h"
#include "config/ExeDir.h"
#include "config/Utf16.h"

namespace win32 {

const wchar_t kDialogFont[] = L"宋体";

std::wstring Text(const std::string& utf8) { return cfg::Widen(utf8); }

std::string FromControl(const std::wstring& text) { return cfg::Narrow(text); }

std::string AppCaption() { return GetAppName(); }

std::string VersionText(const char* version) { return GetAppName() + " " + version; }

std::string HelpNotOpened(const std::string& path, int code) {
  return "无法打开帮助文档：\n" + path + "\n\n" + hyperlink::OpenErrorText(code);
}

}  // namespace win32
