#pragma once
// Every text that the Windows face shows passes through here: the layouts' and the menus'
// texts, and what the dialogs' logic sets through UiOps, all UTF-8, made into the UTF-16 of the
// wide functions; and the few words that are this face's own. The Qt face shows the same texts
// from the same places.
#include <windows.h>

#include <string>

namespace win32 {

// A text to show.
std::wstring Text(const std::string& utf8);
// A text of the resources (a layout's or a menu's), in the language of the texts.
std::wstring ResourceText(const char* utf8);
// A text read back from a control, as the logic takes it (UTF-8).
std::string FromControl(const std::wstring& text);

// The dialogs' font, in the language of the texts: "宋体" at 9 points in Chinese, as the window
// has always had it; in English the shell's dialog font (DS_SHELLFONT: "MS Shell Dlg 2" at 8
// points), which every Windows maps to its own UI font. An English Windows may lack "宋体", and a
// substitute for it draws English letters wider than the layout allows. Windows puts another
// font in the place of a missing one, and converts the layouts' dialog units with the font it
// gets.
struct DialogFontSpec {
  const wchar_t* face;
  int points;
  bool shellFont;  // the template asks for DS_SHELLFONT
};
DialogFontSpec DialogFont();

// Whether a text holds Chinese (or other East Asian) characters, which the English dialogs' font
// may lack: Wine's stand-in for "MS Shell Dlg 2" draws them as boxes, and so may a Windows
// without font links. Such a text (a supplier's name in an English window) is shown in
// CjkFontLike's font.
bool NeedsCjkFont(const std::wstring& text);
// A font of the given font's height and weight that draws Chinese: "宋体" with the GB2312
// character set, which Windows has and which makes Wine (and Windows, without it) take a font of
// that character set in its place. The caller deletes it; nullptr when none could be made.
HFONT CjkFontLike(HFONT font);

// The caption of a message box for which the logic gives none: the program's name.
std::string AppCaption();

// What `Tesmar --version` shows.
std::string VersionText(const char* version);

// The language of the message boxes' buttons: the texts' language.
WORD BoxLanguage();

}  // namespace win32
