#include "win32/Win32Desktop.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdint>

#include "app/HyperLinkRules.h"
#include "win32/Texts.h"

namespace win32 {
namespace {

// The shell's "open": a result above 32 is success, else the shell's error code.
int ShellOpen(const std::string& target) {
  const HINSTANCE result =
      ShellExecuteW(nullptr, L"open", Text(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return static_cast<int>(reinterpret_cast<intptr_t>(result));
}

}  // namespace

// The shell answers at once; a failure is the caller's to tell, with the shell's code.
void Win32Desktop::OpenDocument(const std::string& path, Done done) {
  const int result = ShellOpen(path);
  done(Desktop::Succeeded(result) ? kOpened : result, std::string());
}

void Win32Desktop::OpenUrl(const std::string& url, Done done) {
  // A web address as the label's rules give it back unchanged: an http or https address with a
  // host, and nothing that the shell would take for a file or a program.
  std::string web;
  if (!hyperlink::ToWebAddress(url, web) || web != url) {
    done(kRefused, std::string());
    return;
  }
  const int result = ShellOpen(url);
  done(Desktop::Succeeded(result) ? kOpened : result, std::string());
}

void Win32Desktop::Beep() { MessageBeep(MB_ICONEXCLAMATION); }

std::string Win32Desktop::DocumentsFolder() const {
  wchar_t path[MAX_PATH] = L"";
  if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
  return FromControl(path);
}

}  // namespace win32
