#pragma once
// The main window: dialog 102 with menu bar 129, built from the layout tables. It routes button
// clicks and menu commands to handlers keyed by their numbers. Enter presses the button of the
// focused control's group (res::EnterButton), which is shown as the default button; Escape is
// discarded, so that it never closes the window. 文件 > 退出 closes it.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/ProductionDlg.h"
#include "ui/DialogBuilder.h"
#include "ui/QtDispatcher.h"
#include "ui/QtUi.h"

class QMenuBar;
class QSocketNotifier;
class PortWatch;

namespace ui {

class ProductionWindow;

class MainWindow : public QDialog {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  UiOps& ui() { return *ui_; }
  UiDispatcher& dispatcher() { return dispatcher_; }

  // The control of this number, or nullptr.
  QWidget* control(int id) const;
  // The client area below the menu bar that holds the controls.
  QWidget* client() const { return client_; }
  QMenuBar* menuBar() const { return menuBar_; }

  // The operation run when the button or the menu command of this number is chosen. A menu
  // command's handler runs on the next turn of the event loop, so that the menu has closed and
  // no caller waits on a modal box that the handler opens.
  void SetHandler(int command, std::function<void()> handler);
  // Ticks of the timers started through ui(), with the timer's id.
  void SetTickHandler(std::function<void(int)> tick) { ui_->SetTickHandler(std::move(tick)); }
  // Runs when the system's ports may have changed: the port watch's descriptor became readable
  // and its changes were taken.
  void SetPortsChangedHandler(std::function<void()> handler) { portsChanged_ = std::move(handler); }
  // Follows the watch's descriptor with a socket notifier of the event loop; the window keeps
  // the watch. A watch that has no descriptor is kept and never heard.
  void WatchPorts(std::unique_ptr<PortWatch> watch);
  // Runs once when the window closes (close button, system menu, Alt+F4), before the modal
  // run ends.
  void SetCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

  // The folder of the text files that the about box and the module type dialog read and write;
  // empty means the executable's folder.
  void SetFilesDir(const std::string& dir) { filesDir_ = dir; }

  // 生产 > 生产工位: opens the production window over services (its controls, dispatcher and
  // closeWindow are the window's own), or raises the one that is open. It hears of the port
  // watch's changes as the main window does.
  void ShowProduction(ProductionServices services);
  // The production window that is open, or nullptr.
  ProductionWindow* production() const;
  // Stops the production window's run, waits for it and takes the window down; nothing when
  // none is open. The window's own close does it first.
  void ShutdownProduction();

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenuBar();
  void ConnectButtons();
  // The number of the control that widget is or lies in; 0 for none.
  int ControlOf(const QWidget* widget) const;
  // The button that Enter would press becomes the window's default button.
  void FollowFocus(QWidget* now);
  // Enter: presses the button of the focused control's group when it is enabled.
  void PressEnterButton(const QWidget* focused);
  void Run(int command);

  QMenuBar* menuBar_ = nullptr;
  QWidget* client_ = nullptr;
  BuiltDialog built_;
  std::unique_ptr<QtUi> ui_;
  QtDispatcher dispatcher_;
  std::map<int, std::function<void()>> handlers_;
  std::function<void()> closeHandler_;
  std::function<void()> portsChanged_;
  std::unique_ptr<PortWatch> portWatch_;
  QSocketNotifier* portNotifier_ = nullptr;
  QMetaObject::Connection focusWatch_;  // the application's focus, followed for Enter's default
  std::string filesDir_;
  QPointer<ProductionWindow> production_;
};

}  // namespace ui
