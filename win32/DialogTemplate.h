#pragma once
// A dialog's layout table (res/Layout.h) as an in-memory dialog template, so that Windows builds
// the dialog itself: the controls as the standard window classes at their places in dialog
// units, converted by Windows from the dialog font that the template names.
#include "win32/Win32Api.h"

#include <vector>

#include "res/Layout.h"

namespace win32 {

// The window class and the styles of a kind of control (WS_CHILD, WS_VISIBLE and WS_TABSTOP
// come from the layout).
struct ControlClass {
  const wchar_t* name;
  DWORD style;
};
ControlClass ClassOf(res::Kind kind);

// The layout's controls in the template's order. Windows moves the focus with Tab in the order
// of the template, so the tab stops take the places of the layout's tab stops in the order of its
// tab order; every other control keeps its place.
std::vector<const res::ControlDef*> TemplateOrder(const res::DialogDef& def);

// An extended dialog template (DLGTEMPLATEEX) of the layout: a hidden dialog of the given style
// with its caption, client size and the font of the texts' language (DialogFont, with
// DS_SHELLFONT for the shell's font), then its controls in TemplateOrder. The words are aligned
// as a template must be; pass data() to the dialog functions.
std::vector<WORD> BuildTemplate(const res::DialogDef& def, DWORD style);

// The style of a fixed-size dialog: a caption with the system menu and its close button, no
// minimise or maximise button, and the font of the template.
constexpr DWORD kDialogStyle =
    DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

}  // namespace win32
