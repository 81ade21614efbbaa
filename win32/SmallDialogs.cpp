#include "win32/SmallDialogs.h"

#include "res/Layout.h"
#include "res/Resource.h"

namespace win32 {

AboutBox::AboutBox(const std::string& filesDir)
    : Dialog(res::AboutDialog()), dlg_(ui(), filesDir) {}

INT_PTR AboutBox::Run(HWND owner) {
  owner_ = owner;
  return RunModal(owner);
}

void AboutBox::OnInit() {
  CentreOver(owner_);
  dlg_.InitDialog();
}

void AboutBox::OnCommand(int id, int) {
  // "确定" and Enter send IDOK; Escape and the close box IDCANCEL.
  if (id == res::IDOK || id == res::IDCANCEL) EndDialog(hwnd(), id);
}

ModuleTypeDialog::ModuleTypeDialog(const std::string& filesDir)
    : Dialog(res::SettingDialog()), dlg_(ui(), filesDir) {}

INT_PTR ModuleTypeDialog::Run(HWND owner) {
  owner_ = owner;
  return RunModal(owner);
}

void ModuleTypeDialog::OnInit() {
  CentreOver(owner_);
  dlg_.InitDialog();
}

void ModuleTypeDialog::OnCommand(int id, int) {
  if (id == res::IDOK) {
    // The dialog closes only once the list is stored.
    if (dlg_.OnOK()) EndDialog(hwnd(), res::IDOK);
  } else if (id == res::IDCANCEL) {
    EndDialog(hwnd(), res::IDCANCEL);
  }
}

void RunAboutBox(HWND owner, const std::string& filesDir) { AboutBox(filesDir).Run(owner); }

void RunModuleTypeDialog(HWND owner, const std::string& filesDir) {
  ModuleTypeDialog(filesDir).Run(owner);
}

}  // namespace win32
