#pragma once
// The face's modal message boxes.
#include "win32/Win32Api.h"

#include <string>

namespace win32 {

// A modal box owned by owner, with an OK button and the given MB_ICON* flags (0: no icon); an
// empty caption is the program's name. Its button speaks the window's language where the system
// has it. Returns when the box is closed.
void ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT icon);

}  // namespace win32
