#pragma once
// Small reads of a control that the face's classes share.
#include "win32/Win32Api.h"

#include <string>

namespace win32 {

// The control's text.
std::wstring WindowText(HWND control);
// The size of the control's text in the given font (none: the control's own).
SIZE TextExtent(HWND control, HFONT font = nullptr);

}  // namespace win32
