#pragma once
// The about box (dialog 100, with CAboutDlg behind it) and the module type dialog (template
// 130, with CTesmar_SETTING behind it), each run modally over the main window.
#include <string>

#include "app/AboutDlg.h"
#include "app/TypeListDlg.h"
#include "win32/Dialog.h"

namespace win32 {

class AboutBox : public Dialog {
 public:
  // filesDir names the folder of "Company.ini"; empty means the executable's folder.
  explicit AboutBox(const std::string& filesDir = std::string());
  // Shows the box until "确定", Enter, Escape or the close box ends it.
  INT_PTR Run(HWND owner);

 protected:
  void OnInit() override;
  void OnCommand(int id, int code) override;

 private:
  HWND owner_ = nullptr;
  CAboutDlg dlg_;
};

class ModuleTypeDialog : public Dialog {
 public:
  // filesDir names the folder of "Type.ini"; empty means the executable's folder.
  explicit ModuleTypeDialog(const std::string& filesDir = std::string());
  // Shows the dialog until OK has stored the list (IDOK), or Cancel, Escape or the close box
  // ends it without touching the file (IDCANCEL).
  INT_PTR Run(HWND owner);

 protected:
  void OnInit() override;
  void OnCommand(int id, int code) override;

 private:
  HWND owner_ = nullptr;
  CTesmar_SETTING dlg_;
};

// Runs the box or the dialog over owner; their results are not looked at: a new type counts from
// the next time the type list is read.
void RunAboutBox(HWND owner, const std::string& filesDir);
void RunModuleTypeDialog(HWND owner, const std::string& filesDir);

}  // namespace win32
