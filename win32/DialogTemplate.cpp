#include "win32/DialogTemplate.h"

#include <commctrl.h>

#include <string>

#include "win32/Texts.h"

namespace win32 {
namespace {

using res::Kind;

// Appends the words of a template, aligning them as the template's rules ask.
class Words {
 public:
  explicit Words(std::vector<WORD>& words) : w_(words) {}
  void Word(unsigned value) { w_.push_back(static_cast<WORD>(value)); }
  void Dword(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  void String(const std::wstring& text) {
    for (wchar_t c : text) Word(c);
    Word(0);
  }
  // Every control starts on a DWORD boundary.
  void AlignDword() {
    if (w_.size() % 2 != 0) Word(0);
  }

 private:
  std::vector<WORD>& w_;
};

}  // namespace

ControlClass ClassOf(Kind kind) {
  switch (kind) {
    case Kind::GroupBox:
      return {L"BUTTON", BS_GROUPBOX};
    case Kind::Label:
      // Notifies, so that its tool tip sees the pointer; a text too long for it is cut, not
      // wrapped.
      return {L"STATIC", SS_LEFTNOWORDWRAP | SS_NOTIFY};
    case Kind::HyperLink:
      return {L"STATIC", SS_LEFT | SS_NOTIFY};
    case Kind::Icon:
      return {L"STATIC", SS_ICON};
    case Kind::DropDown:
      return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL};
    case Kind::SortedDropDown:
      return {L"COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL};
    case Kind::Edit:
      return {L"EDIT", ES_AUTOHSCROLL | WS_BORDER};
    case Kind::ReadOnlyEdit:
      return {L"EDIT", ES_AUTOHSCROLL | ES_READONLY | WS_BORDER};
    case Kind::ReadOnlyMultiEdit:
      return {L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_BORDER | WS_VSCROLL};
    case Kind::Button:
      return {L"BUTTON", BS_PUSHBUTTON};
    case Kind::DefaultButton:
      return {L"BUTTON", BS_DEFPUSHBUTTON};
    case Kind::ProgressBar:
      return {PROGRESS_CLASSW, 0};
    case Kind::CheckBox:
      return {L"BUTTON", BS_AUTOCHECKBOX};
    case Kind::ChoiceList:
      // A click chooses an entry or leaves it, whatever else is chosen; the height is the
      // layout's, not a whole number of entries.
      return {L"LISTBOX", LBS_MULTIPLESEL | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT |
                              WS_BORDER | WS_VSCROLL};
    case Kind::Board:
      // Drawn by the dialog (Win32Ui), row by row in its tone; its texts stay readable with
      // LB_GETTEXT, its rows' tones with LB_GETITEMDATA.
      return {L"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOSEL | LBS_NOINTEGRALHEIGHT |
                              WS_BORDER | WS_VSCROLL};
  }
  return {L"STATIC", SS_LEFT};
}

std::vector<const res::ControlDef*> TemplateOrder(const res::DialogDef& def) {
  std::vector<const res::ControlDef*> order;
  size_t nextTab = 0;
  for (const res::ControlDef& c : def.controls) {
    const res::ControlDef* placed = &c;
    if (c.tabStop) {
      // The next control of the tab order that the layout has, if any is left.
      while (nextTab < def.tabOrder.size()) {
        const int id = def.tabOrder[nextTab++];
        const res::ControlDef* found = nullptr;
        for (const res::ControlDef& t : def.controls)
          if (t.id == id && t.tabStop) found = &t;
        if (found) {
          placed = found;
          break;
        }
      }
    }
    order.push_back(placed);
  }
  return order;
}

std::vector<WORD> BuildTemplate(const res::DialogDef& def, DWORD style) {
  const std::vector<const res::ControlDef*> controls = TemplateOrder(def);
  const DialogFontSpec font = DialogFont();
  if (font.shellFont) style |= DS_SHELLFONT;
  std::vector<WORD> words;
  Words t(words);
  t.Word(1);       // dlgVer
  t.Word(0xFFFF);  // signature: DLGTEMPLATEEX
  t.Dword(0);      // helpID
  t.Dword(0);      // exStyle
  t.Dword(style & ~WS_VISIBLE);
  t.Word(static_cast<unsigned>(controls.size()));
  t.Word(0);  // x, y: the dialog is placed once built
  t.Word(0);
  t.Word(static_cast<unsigned>(def.width));
  t.Word(static_cast<unsigned>(def.height));
  t.Word(0);  // no menu: the window sets its menu bar itself
  t.Word(0);  // the standard dialog class
  t.String(ResourceText(def.caption));
  t.Word(static_cast<unsigned>(font.points));
  t.Word(FW_NORMAL);
  t.Word(MAKEWORD(FALSE, DEFAULT_CHARSET));  // italic, charset
  t.String(font.face);

  for (const res::ControlDef* c : controls) {
    const ControlClass cls = ClassOf(c->kind);
    DWORD itemStyle = WS_CHILD | cls.style;
    if (c->kind != Kind::ProgressBar) itemStyle |= WS_VISIBLE;  // shown when the program says
    if (c->tabStop) itemStyle |= WS_TABSTOP;
    t.AlignDword();
    t.Dword(0);  // helpID
    t.Dword(0);  // exStyle
    t.Dword(itemStyle);
    t.Word(static_cast<unsigned>(c->x));
    t.Word(static_cast<unsigned>(c->y));
    t.Word(static_cast<unsigned>(c->width));
    t.Word(static_cast<unsigned>(c->height));
    t.Dword(static_cast<DWORD>(c->id));  // -1 for fixed captions: 0xFFFFFFFF
    t.String(cls.name);
    t.String(c->kind == Kind::Icon ? std::wstring() : ResourceText(c->text));
    t.Word(0);  // no creation data
  }
  return words;
}

}  // namespace win32
