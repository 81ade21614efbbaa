#pragma once
// The about box on the screen: dialog 100 built from its layout, with CAboutDlg behind it.
#include <QDialog>
#include <memory>
#include <string>

#include "app/AboutDlg.h"
#include "ui/DialogBuilder.h"
#include "ui/QtUi.h"

namespace ui {

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  // exeDir names the folder of "Company.ini"; empty means the executable's folder.
  explicit AboutBox(QWidget* owner, const std::string& exeDir = std::string());
  ~AboutBox() override;

  // Reads the copyright text into field 1030; runs once before the box is shown.
  void InitDialog() { dlg_->InitDialog(); }
  QWidget* control(int id) const;

 private:
  BuiltDialog built_;
  std::unique_ptr<QtUi> ui_;
  std::unique_ptr<CAboutDlg> dlg_;
};

// Shows the about box modally over owner and destroys it when it closes.
void RunAboutBox(QWidget* owner, const std::string& filesDir = std::string());

}  // namespace ui
