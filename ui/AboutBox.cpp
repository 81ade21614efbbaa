#include "ui/AboutBox.h"

#include <QPushButton>

#include "res/Layout.h"
#include "res/Resource.h"

namespace ui {

AboutBox::AboutBox(QWidget* owner, const std::string& exeDir) : QDialog(owner) {
  ApplyDialogFrame(this);
  built_ = BuildDialog(res::AboutDialog(), this);
  ui_ = std::make_unique<QtUi>(this, built_);
  dlg_ = std::make_unique<CAboutDlg>(*ui_, exeDir);
  // "确定" is the default button: it, Enter, Escape and the close box all close the box.
  if (auto* ok = qobject_cast<QPushButton*>(control(res::IDOK)))
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

AboutBox::~AboutBox() = default;

QWidget* AboutBox::control(int id) const {
  auto it = built_.controls.find(id);
  return it == built_.controls.end() ? nullptr : it->second;
}

void RunAboutBox(QWidget* owner, const std::string& filesDir) {
  AboutBox box(owner, filesDir);
  box.InitDialog();
  box.exec();
}

}  // namespace ui
