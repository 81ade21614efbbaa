#include "win32/Win32Desktop.h"

#include <shellapi.h>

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

// A failure is the dialog's to tell.
bool Win32Desktop::OpenDocument(const std::string& path) {
  return Desktop::Succeeded(ShellOpen(path));
}

int Win32Desktop::OpenUrl(const std::string& url) {
  // A web address as the label's rules give it back unchanged: an http or https address with a
  // host, and nothing that the shell would take for a file or a program.
  std::string web;
  if (!hyperlink::ToWebAddress(url, web) || web != url) return kRefused;
  const int result = ShellOpen(url);
  return Desktop::Succeeded(result) ? kOpened : result;
}

void Win32Desktop::Beep() { MessageBeep(MB_ICONEXCLAMATION); }

}  // namespace win32
