/*
 * Builds the module type dialog from its layout, puts a QtUi over its widgets and gives that to
 * CTesmar_SETTING, which carries the dialog's logic. The order matters: built_ must exist before
 * the QtUi that reads it, and the QtUi before the logic object that is given it.
 */
#include "ui/Tesmar_SETTING.h"

#include <QPushButton>

#include "res/Layout.h"
#include "res/Resource.h"

namespace ui {

ModuleTypeDialog::ModuleTypeDialog(QWidget* owner, const std::string& exeDir) : QDialog(owner) {
  ApplyDialogFrame(this);
  built_ = BuildDialog(res::SettingDialog(), this);
  ui_ = std::make_unique<QtUi>(this, built_);
  dlg_ = std::make_unique<CTesmar_SETTING>(*ui_, exeDir);
  // OK (and Enter on it) stores; Cancel, Escape and the close box end without touching the file.
  if (auto* ok = qobject_cast<QPushButton*>(control(res::IDOK)))
    connect(ok, &QPushButton::clicked, this, &ModuleTypeDialog::accept);
  if (auto* cancel = qobject_cast<QPushButton*>(control(res::IDCANCEL)))
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ModuleTypeDialog::~ModuleTypeDialog() = default;

QWidget* ModuleTypeDialog::control(int id) const {
  auto it = built_.controls.find(id);
  return it == built_.controls.end() ? nullptr : it->second;
}

void ModuleTypeDialog::accept() {
  // OnOK decides: a false answer keeps the dialog open.
  if (dlg_->OnOK()) QDialog::accept();
}

void RunModuleTypeDialog(QWidget* owner, const std::string& filesDir) {
  // InitDialog runs before exec, so the list is loaded before the dialog first shows; the dialog
  // is destroyed when this returns.
  ModuleTypeDialog dialog(owner, filesDir);
  dialog.InitDialog();
  dialog.exec();
}

}  // namespace ui
