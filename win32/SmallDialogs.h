#pragma once
// The about box (dialog 100, with CAboutDlg behind it) and the module type dialog (template
// 130, with CTesmar_SETTING behind it), each run modally over the main window.
#include <string>

#include "app/AboutDlg.h"
#include "app/TypeListDlg.h"
#include "win32/Dialog.h"

namespace win32 {

// A small dialog run modally with its logic behind it. OK (also Enter) ends it once the logic
// accepts; Cancel, Escape and the close box end it at once.
class ModalDialog : public Dialog {
 public:
  // Shows the dialog over owner until it ends; res::IDOK or res::IDCANCEL.
  INT_PTR Run(HWND owner);

 protected:
  explicit ModalDialog(const res::DialogDef& def) : Dialog(def) {}
  // The logic's start, once the controls exist.
  virtual void InitLogic() = 0;
  // The logic's OK step: true when the dialog may end.
  virtual bool Accept() { return true; }

 private:
  void OnInit() override;
  void OnCommand(int id, int code) override;

  HWND owner_ = nullptr;
};

class AboutBox : public ModalDialog {
 public:
  // filesDir names the folder of "Company.ini"; empty means the executable's folder.
  explicit AboutBox(const std::string& filesDir = std::string());

 private:
  void InitLogic() override { dlg_.InitDialog(); }
  CAboutDlg dlg_;
};

class ModuleTypeDialog : public ModalDialog {
 public:
  // filesDir names the folder of "Type.ini"; empty means the executable's folder. OK stores the
  // list; the other ways out leave the file alone.
  explicit ModuleTypeDialog(const std::string& filesDir = std::string());

 private:
  void InitLogic() override { dlg_.InitDialog(); }
  bool Accept() override { return dlg_.OnOK(); }
  CTesmar_SETTING dlg_;
};

// Runs the box or the dialog over owner; their results are not looked at: a new type counts from
// the next time the type list is read.
void RunAboutBox(HWND owner, const std::string& filesDir);
void RunModuleTypeDialog(HWND owner, const std::string& filesDir);

}  // namespace win32
