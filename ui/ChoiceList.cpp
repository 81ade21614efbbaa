#include "ui/ChoiceList.h"

#include <QMouseEvent>

namespace ui {

ChoiceList::ChoiceList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ChoiceList::mousePressEvent(QMouseEvent* event) {
  pressed_ = itemAt(event->position().toPoint());
  if (pressed_ != nullptr) pressedState_ = pressed_->checkState();
  QListWidget::mousePressEvent(event);
}

void ChoiceList::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  QListWidgetItem* entry = itemAt(event->position().toPoint());
  // A click on the check box itself has ticked it already; one beside it, on the entry's text,
  // ticks it here.
  if (event->button() == Qt::LeftButton && entry != nullptr && entry == pressed_ &&
      (entry->flags() & Qt::ItemIsUserCheckable) && entry->checkState() == pressedState_) {
    entry->setCheckState(pressedState_ == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
  pressed_ = nullptr;
}

}  // namespace ui
