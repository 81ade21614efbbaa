#include "ui/MainWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include "link/PortWatch.h"
#include "res/Menu.h"
#include "res/Resource.h"
#include "ui/AboutBox.h"
#include "ui/ProductionWindow.h"
#include "ui/Tesmar_SETTING.h"

namespace ui {
namespace {

// The buttons whose clicks are routed; every other control has no handler of its own.
constexpr int kRoutedButtons[] = {res::IDC_OPEN, res::IDC_REFRESH, res::IDC_READ_INFO,
                                  res::IDC_READ_SETTINGS, res::IDC_WRITE};

// Enter (main or keypad) and Escape: the main window's own, never the dialog's (which would
// close it or press a button of its choosing).
bool IsFilteredKey(const QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

bool IsEnterPress(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  return !key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QDialog(parent), dispatcher_(this) {
  ApplyDialogFrame(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  BuildMenuBar();
  layout->setMenuBar(menuBar_);
  client_ = new QWidget(this);
  layout->addWidget(client_);

  built_ = BuildDialog(res::MainDialog(), this, client_);
  ui_ = std::make_unique<QtUi>(this, built_);
  ConnectButtons();

  // The window first appears in the middle of its screen; message boxes shown before it (at
  // start-up) are centred on that place already.
  adjustSize();
  if (QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
  // The about box and the module type dialog share nothing with the main dialog but the files
  // that they read or write.
  SetHandler(res::ID_MODULE_TYPE, [this] { RunModuleTypeDialog(this, filesDir_); });
  SetHandler(res::ID_ABOUT, [this] { RunAboutBox(this, filesDir_); });
  SetHandler(res::ID_QUIT, [this] { close(); });
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                        [this](QWidget*, QWidget* now) { FollowFocus(now); });

  // Key presses reach the focused control first; watching the application sees them before
  // any control or the dialog handles them.
  qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
  delete production_.data();  // its run ends before the main window's controls go
  // The controls lose the focus as the widget's own destructor hides them, when this is no
  // MainWindow any more: the focus is no longer followed from here on.
  disconnect(focusWatch_);
  qApp->removeEventFilter(this);
}

void MainWindow::WatchPorts(std::unique_ptr<PortWatch> watch) {
  delete portNotifier_;
  portNotifier_ = nullptr;
  portWatch_ = std::move(watch);
  if (!portWatch_ || portWatch_->WaitHandle() < 0) return;
  portNotifier_ = new QSocketNotifier(static_cast<qintptr>(portWatch_->WaitHandle()),
                                      QSocketNotifier::Read, this);
  connect(portNotifier_, &QSocketNotifier::activated, this, [this] {
    // Everything that waits is taken at once, so that a burst (a USB adapter brings several
    // events) reads the list once.
    if (portWatch_->TakeChanges().empty()) return;
    if (portsChanged_) portsChanged_();
    if (ProductionWindow* p = production()) p->PortsChanged();
  });
}

QWidget* MainWindow::control(int id) const {
  auto it = built_.controls.find(id);
  return it == built_.controls.end() ? nullptr : it->second;
}

void MainWindow::SetHandler(int command, std::function<void()> handler) {
  handlers_[command] = std::move(handler);
}

void MainWindow::Run(int command) {
  auto it = handlers_.find(command);
  if (it != handlers_.end() && it->second) it->second();
}

void MainWindow::BuildMenuBar() {
  menuBar_ = new QMenuBar(this);
  for (const res::MenuDef& m : res::MainMenu()) {
    QMenu* menu = menuBar_->addMenu(ResourceText(m.text));
    for (const res::MenuItemDef& item : m.items) {
      if (item.text == nullptr) {
        menu->addSeparator();
        continue;
      }
      const int command = item.command;
      QAction* action = menu->addAction(ResourceText(item.text));
      action->setData(command);
      if (item.shortcut != nullptr) {
        action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
        addAction(action);  // the window's key, while no menu is open too
      }
      connect(action, &QAction::triggered, this,
              [this, command] { QTimer::singleShot(0, this, [this, command] { Run(command); }); });
    }
  }
}

void MainWindow::ConnectButtons() {
  for (int id : kRoutedButtons) {
    auto* button = qobject_cast<QPushButton*>(control(id));
    if (!button) continue;
    connect(button, &QPushButton::clicked, this, [this, id] { Run(id); });
  }
}

int MainWindow::ControlOf(const QWidget* widget) const {
  for (; widget != nullptr && widget != this; widget = widget->parentWidget()) {
    const QString name = widget->objectName();
    if (widget->parentWidget() == client_ && name.startsWith(QStringLiteral("ctl")))
      return name.mid(3).toInt();
  }
  return 0;
}

void MainWindow::FollowFocus(QWidget* now) {
  if (now == nullptr || now->window() != this) return;
  const int pressed = res::EnterButton(*built_.def, ControlOf(now));
  if (pressed == 0) return;
  for (const auto& [id, w] : built_.controls)
    if (auto* button = qobject_cast<QPushButton*>(w)) button->setDefault(id == pressed);
}

void MainWindow::PressEnterButton(const QWidget* focused) {
  auto* button = qobject_cast<QPushButton*>(control(res::EnterButton(*built_.def, ControlOf(focused))));
  if (button != nullptr && button->isEnabled()) button->click();
}

void MainWindow::ShowProduction(ProductionServices services) {
  if (ProductionWindow* open = production()) {
    open->showNormal();
    open->raise();
    open->activateWindow();
    return;
  }
  production_ = new ProductionWindow(this, std::move(services));
  production_->show();
}

ProductionWindow* MainWindow::production() const {
  return production_ && !production_->closed() ? production_.data() : nullptr;
}

void MainWindow::ShutdownProduction() {
  if (!production_) return;
  production_->Shutdown();
  delete production_.data();
}

void MainWindow::done(int result) {
  // The station gives the ports back before the main dialog ends.
  ShutdownProduction();
  if (closeHandler_) {
    auto handler = std::move(closeHandler_);
    closeHandler_ = nullptr;
    handler();
  }
  QDialog::done(result);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The menu bar keeps its keys: Escape leaves its keyboard navigation. Opened menus and lists
  // are windows of their own and keep theirs too.
  if (IsFilteredKey(event) && watched->isWidgetType() && watched != menuBar_ &&
      static_cast<QWidget*>(watched)->window() == this) {
    if (IsEnterPress(event)) PressEnterButton(static_cast<QWidget*>(watched));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace ui
