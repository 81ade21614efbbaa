#pragma once
// The module type dialog on the screen: template 130 built from its layout, with the logic of
// CTesmar_SETTING behind it.
#include <QDialog>
#include <memory>
#include <string>

#include "app/TypeListDlg.h"
#include "ui/DialogBuilder.h"
#include "ui/QtUi.h"

namespace ui {

class ModuleTypeDialog : public QDialog {
  Q_OBJECT

 public:
  // exeDir names the folder of "Type.ini"; empty means the executable's folder.
  explicit ModuleTypeDialog(QWidget* owner, const std::string& exeDir = std::string());
  ~ModuleTypeDialog() override;

  // Loads the type list; runs once before the dialog is shown.
  void InitDialog() { dlg_->InitDialog(); }
  QWidget* control(int id) const;

  // The OK step: the dialog closes only once the list is stored.
  void accept() override;

 private:
  BuiltDialog built_;
  std::unique_ptr<QtUi> ui_;
  std::unique_ptr<CTesmar_SETTING> dlg_;
};

// Shows the module type dialog modally over owner and destroys it when it closes. Its result is
// not looked at: a new type counts from the next time the type list is read.
void RunModuleTypeDialog(QWidget* owner, const std::string& filesDir = std::string());

}  // namespace ui
