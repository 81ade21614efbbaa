#pragma once
// The list of which the user ticks any number of entries (res::Kind::ChoiceList): each entry has
// its check box, and a click anywhere on an entry ticks or unticks it, as does Space on the
// current one. The list selects nothing.
#include <QListWidget>

namespace ui {

class ChoiceList : public QListWidget {
  Q_OBJECT

 public:
  explicit ChoiceList(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QListWidgetItem* pressed_ = nullptr;  // the entry under the button's press
  Qt::CheckState pressedState_ = Qt::Unchecked;
};

}  // namespace ui
