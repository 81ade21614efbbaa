/*
 * Shows a message box with only an OK button, titled with AppCaption when no caption is given.
 */
#include "win32/MessageBoxes.h"

#include "win32/Texts.h"

namespace win32 {

void ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT icon) {
  const std::wstring title = Text(caption.empty() ? AppCaption() : caption);
  // MessageBoxExW takes BoxLanguage as the language of its button texts.
  MessageBoxExW(owner, Text(text).c_str(), title.c_str(), MB_OK | icon, BoxLanguage());
}

}  // namespace win32
