#include "ui/ProductionWindow.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <algorithm>

#include "res/Layout.h"
#include "res/Resource.h"

namespace ui {

ProductionWindow::ProductionWindow(QWidget* owner, ProductionServices services)
    : QDialog(owner), dispatcher_(this) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setModal(false);
  built_ = BuildDialog(res::ProductionDialog(), this);
  // The layout's size is the smallest; the window may grow from there.
  layoutSize_ = size();
  setMinimumSize(layoutSize_);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  for (QWidget* w : built_.widgets) places_.push_back(w->geometry());
  ui_ = std::make_unique<QtUi>(this, built_);

  services.ui = ui_.get();
  services.dispatcher = &dispatcher_;
  QPointer<ProductionWindow> self(this);
  services.closeWindow = [self] {
    if (!self) return;
    self->closing_ = true;
    self->close();
  };
  dlg_ = std::make_unique<CProductionDlg>(services);
  ConnectCommands();
  dlg_->InitDialog();
}

ProductionWindow::~ProductionWindow() {
  // The logic goes first: its run ends while the controls and the dispatcher it reports to are
  // still there.
  dlg_.reset();
}

QWidget* ProductionWindow::control(int id) const {
  auto it = built_.controls.find(id);
  return it == built_.controls.end() ? nullptr : it->second;
}

void ProductionWindow::ConnectCommands() {
  for (const auto& [id, w] : built_.controls) {
    const int command = id;
    const auto run = [this, command] { dlg_->OnCommand(command); };
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      // clicked: the user's click or key, never the program's setChecked.
      connect(button, &QAbstractButton::clicked, this, run);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // activated: an entry chosen by the user, never the program's selection.
      connect(combo, &QComboBox::activated, this, run);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
      // The program's changes to the list are made with its signals blocked (QtUi).
      connect(list, &QListWidget::itemChanged, this, run);
    }
  }
}

void ProductionWindow::PortsChanged() {
  if (!closed_) dlg_->OnPortsChanged();
}

void ProductionWindow::Shutdown() { dlg_->Shutdown(); }

void ProductionWindow::reject() {}

int ProductionWindow::ControlOf(const QWidget* widget) const {
  for (; widget != nullptr && widget != this; widget = widget->parentWidget()) {
    for (const auto& [id, w] : built_.controls)
      if (w == widget) return id;
  }
  return 0;
}

void ProductionWindow::keyPressEvent(QKeyEvent* event) {
  // A focused button takes Enter itself; here come the other controls' keys.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    const int pressed = res::EnterButton(*built_.def, ControlOf(focusWidget()));
    auto* button = qobject_cast<QAbstractButton*>(control(pressed));
    if (button != nullptr && button->isEnabled() && !event->isAutoRepeat()) button->click();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ProductionWindow::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  if (!closing_ && !dlg_->OnClose()) {
    event->ignore();  // a run is stopping; closeWindow comes once it has ended
    return;
  }
  closed_ = true;
  event->accept();
  deleteLater();
}

void ProductionWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Place();
}

void ProductionWindow::Place() {
  if (places_.empty()) return;
  const int dw = std::max(0, width() - layoutSize_.width());
  const int dh = std::max(0, height() - layoutSize_.height());
  // The rules read the layout's own places, in dialog units, where edges that line up are equal.
  const std::vector<res::ControlDef>& defs = built_.def->controls;
  const auto board = std::find_if(defs.begin(), defs.end(),
                                  [](const res::ControlDef& c) { return c.kind == res::Kind::Board; });
  if (board == defs.end()) return;
  const int left = board->x, top = board->y;
  const int right = board->x + board->width, bottom = board->y + board->height;
  for (size_t i = 0; i < defs.size(); ++i) {
    const res::ControlDef& c = defs[i];
    QRect place = places_[i];
    const bool spans = c.x <= left && c.x + c.width >= right;
    if (spans && c.y <= top && c.y + c.height >= bottom) {
      place.adjust(0, 0, dw, dh);  // the board, or a frame around it
    } else {
      if (c.y >= bottom) place.translate(0, dh);
      if (c.x >= right) place.translate(dw, 0);
      if (spans) place.adjust(0, 0, dw, 0);
    }
    built_.widgets[i]->setGeometry(place);
  }
}

}  // namespace ui
