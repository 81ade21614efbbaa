#pragma once
// The board of a production window (res::Kind::Board): one row a port in a large bold font under
// a row of headings, each row's background telling its tone from a step away. The operator reads
// it; nothing on it takes the focus or can be edited or selected.
#include <QColor>
#include <QTableWidget>
#include <string>
#include <vector>

#include "app/UiOps.h"

namespace ui {

class Board : public QTableWidget {
  Q_OBJECT

 public:
  using Tone = UiOps::BoardRow::Tone;

  explicit Board(QWidget* parent = nullptr);

  // The rows replace the board's rows; a row with fewer cells than headings leaves the rest
  // empty.
  void SetRows(const std::vector<std::string>& headings, const std::vector<UiOps::BoardRow>& rows);
  // The tone of a row as last set; Idle past the end.
  Tone ToneOf(int row) const;

  // A tone's background and text colours; an Idle row keeps the window's own (invalid colours).
  static QColor Background(Tone tone);
  static QColor Foreground(Tone tone);

 private:
  std::vector<Tone> tones_;
};

}  // namespace ui
