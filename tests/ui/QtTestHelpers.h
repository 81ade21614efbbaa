#pragma once
// Small helpers shared by the Qt tests of the windows.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

// How long a test waits for an event that is sure to come (a window shown, a box closed, a list
// refreshed): only a fault reaches it, however busy the machine.
constexpr int kEventTimeoutMs = 60000;

// What a message box showed.
struct SeenBox {
  bool seen = false;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString details;
};

// On the next turn of the event loop, reads the modal message box that is then open into seen
// and closes it. Call it right before the call that opens the box.
inline void CloseNextMessageBox(SeenBox& seen) {
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = {true, box->windowTitle(), box->text(), box->icon(), box->detailedText()};
    box->accept();
  });
}

// The menu item of the window's menu bar that carries the given command number.
inline QAction* FindMenuCommand(QMenuBar* bar, int command) {
  for (QAction* menu : bar->actions()) {
    if (!menu->menu()) continue;
    for (QAction* item : menu->menu()->actions()) {
      if (item->data().toInt() == command) return item;
    }
  }
  return nullptr;
}
