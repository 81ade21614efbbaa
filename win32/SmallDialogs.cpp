/*
 * Runs a small dialog modally over its owner. Run keeps the owner so that OnInit can centre the
 * dialog over it before the logic starts. OnCommand then ends the dialog with the button's id.
 */
#include "win32/SmallDialogs.h"

#include "res/Layout.h"
#include "res/Resource.h"

namespace win32 {

INT_PTR ModalDialog::Run(HWND owner) {
  owner_ = owner;
  return RunModal(owner);
}

void ModalDialog::OnInit() {
  CentreOver(owner_);
  InitLogic();
}

// Accept is asked only for IDOK, and a refusal keeps the dialog open. IDCANCEL ends it without
// asking.
void ModalDialog::OnCommand(int id, int) {
  // The OK button and Enter send IDOK; Cancel, Escape and the close box IDCANCEL.
  if ((id == res::IDOK && Accept()) || id == res::IDCANCEL) EndDialog(hwnd(), id);
}

AboutBox::AboutBox(const std::string& filesDir)
    : ModalDialog(res::AboutDialog()), dlg_(ui(), filesDir) {}

ModuleTypeDialog::ModuleTypeDialog(const std::string& filesDir)
    : ModalDialog(res::SettingDialog()), dlg_(ui(), filesDir) {}

void RunAboutBox(HWND owner, const std::string& filesDir) { AboutBox(filesDir).Run(owner); }

void RunModuleTypeDialog(HWND owner, const std::string& filesDir) {
  ModuleTypeDialog(filesDir).Run(owner);
}

}  // namespace win32
