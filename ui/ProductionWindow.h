#pragma once
// The production window on the screen: dialog 140 built from its layout, with the logic of
// CProductionDlg behind it. It is a window of its own beside the main window, which owns it: it
// stays over the main window, it is not modal, and it can be resized, the board taking the room.
// Its commands (a button clicked, a drop-down's entry chosen, a check box or a port of the list
// ticked by the user) reach CProductionDlg::OnCommand. Closing it asks the logic first: a run
// goes on stopping, and the window closes once it has ended. Enter presses the button of the
// focused control's group (res::EnterButton), as in the main window; Escape does nothing, so that
// no stray key stops a run.
#include <QDialog>
#include <QRect>
#include <memory>
#include <vector>

#include "app/ProductionDlg.h"
#include "ui/DialogBuilder.h"
#include "ui/QtDispatcher.h"
#include "ui/QtUi.h"

namespace ui {

class ProductionWindow : public QDialog {
  Q_OBJECT

 public:
  // services' ui, dispatcher and closeWindow are this window's; the rest come from the caller.
  // The logic's InitDialog has run when this returns.
  ProductionWindow(QWidget* owner, ProductionServices services);
  ~ProductionWindow() override;  // stops a run and waits for it

  QWidget* control(int id) const;
  QtUi& qtUi() { return *ui_; }
  CProductionDlg& dlg() { return *dlg_; }
  // Once closed the window only waits to be deleted.
  bool closed() const { return closed_; }

  // The machine's ports may have changed.
  void PortsChanged();
  // Stops a run and waits for it (the program ends).
  void Shutdown();

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ConnectCommands();
  // The number of the control that widget is or lies in; 0 for none.
  int ControlOf(const QWidget* widget) const;
  // Places every control for the window's size: the board grows with the window; what lies
  // below it moves down, what lies to its right moves right, and what spans its width widens.
  void Place();

  BuiltDialog built_;
  std::vector<QRect> places_;  // every control's place at the layout's size
  QSize layoutSize_;
  std::unique_ptr<QtUi> ui_;
  QtDispatcher dispatcher_;
  std::unique_ptr<CProductionDlg> dlg_;
  bool closing_ = false;  // the logic asked for the window to close
  bool closed_ = false;
};

}  // namespace ui
