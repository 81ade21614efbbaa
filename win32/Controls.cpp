/*
 * Reads a control's text and measures it. TextExtent takes the text from WindowText and measures
 * it in the control's device context, using the given font, else the control's own, else the
 * default GUI font.
 */
#include "win32/Controls.h"

namespace win32 {

std::wstring WindowText(HWND control) {
  // One character more than the length, for the terminator; the string is then cut to the count
  // that GetWindowTextW copied.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(control, &text[0], static_cast<int>(text.size()))));
  return text;
}

SIZE TextExtent(HWND control, HFONT font) {
  const std::wstring text = WindowText(control);
  if (!font) font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The previous object is selected back before the device context is released.
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size;
}

}  // namespace win32
