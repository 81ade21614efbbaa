/*
 * Shows the production board as a read-only table. The constructor turns off editing, selection
 * and focus, and sizes headers to their contents. SetRows rebuilds the headings and cells from
 * UiOps rows and records each row's tone for ToneOf. Background and Foreground map a tone to
 * colours. Fonts are taken from the widget's current font each time SetRows runs, so a later font
 * change takes effect only on the next SetRows.
 */
#include "ui/Board.h"

#include <QFont>
#include <QHeaderView>

namespace ui {
namespace {

// The rows' text against the dialog font: big enough to read across a workbench.
constexpr double kRowScale = 2.2;
constexpr double kHeadingScale = 1.3;

QString Q(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Bold copy of base, scaled by size unit: a 9-point font at kRowScale becomes 19.8 points. A font
// sized in pixels reports no positive point size, so its pixel size is scaled instead, truncated
// to whole pixels.
QFont Scaled(const QFont& base, double scale) {
  QFont font = base;
  font.setBold(true);
  if (base.pointSizeF() > 0)
    font.setPointSizeF(base.pointSizeF() * scale);
  else
    font.setPixelSize(static_cast<int>(base.pixelSize() * scale));
  return font;
}

}  // namespace

Board::Board(QWidget* parent) : QTableWidget(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setShowGrid(true);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Room between a cell's text and its neighbour's, so that the columns read apart.
  setStyleSheet(QStringLiteral("QTableView::item { padding: 0px 8px; }"
                               "QHeaderView::section { padding: 2px 8px; }"));
}

QColor Board::Background(Tone tone) {
  switch (tone) {
    case Tone::Busy:
      return QColor(255, 196, 0);  // amber
    case Tone::Pass:
      return QColor(30, 150, 60);  // green
    case Tone::Fail:
      return QColor(200, 30, 30);  // red
    case Tone::Problem:
      return QColor(150, 150, 150);  // grey
    case Tone::Idle:
      break;
  }
  // Idle returns an invalid colour, which SetRows stores as empty data so the cell falls back to
  // the view's palette.
  return {};
}

QColor Board::Foreground(Tone tone) {
  switch (tone) {
    case Tone::Pass:
    case Tone::Fail:
      return QColor(Qt::white);
    case Tone::Busy:
    case Tone::Problem:
      return QColor(Qt::black);
    case Tone::Idle:
      break;
  }
  return {};
}

Board::Tone Board::ToneOf(int row) const {
  // Negative or past-the-end rows read as Idle rather than failing.
  return row >= 0 && row < static_cast<int>(tones_.size()) ? tones_[row] : Tone::Idle;
}

void Board::SetRows(const std::vector<std::string>& headings,
                    const std::vector<UiOps::BoardRow>& rows) {
  // The fonts follow the window's, which is set after the board is made.
  const QFont rowFont = Scaled(font(), kRowScale);
  horizontalHeader()->setFont(Scaled(font(), kHeadingScale));

  const int columns = static_cast<int>(headings.size());
  // Only changed when it differs, so repeated updates keep the existing items.
  if (columnCount() != columns) setColumnCount(columns);
  QStringList labels;
  for (const std::string& h : headings) labels << Q(h);
  setHorizontalHeaderLabels(labels);

  setRowCount(static_cast<int>(rows.size()));
  tones_.clear();
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const UiOps::BoardRow& row = rows[r];
    tones_.push_back(row.tone);
    for (int c = 0; c < columns; ++c) {
      QTableWidgetItem* cell = item(r, c);
      // Items from an earlier call are reused; only new cells get an item, enabled but neither
      // selectable nor editable.
      if (cell == nullptr) {
        cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsEnabled);
        setItem(r, c, cell);
      }
      cell->setFont(rowFont);
      // Cells beyond the row's own get empty text, which also clears text left in a reused item.
      cell->setText(c < static_cast<int>(row.cells.size()) ? Q(row.cells[c]) : QString());
      const QColor back = Background(row.tone), fore = Foreground(row.tone);
      cell->setData(Qt::BackgroundRole, back.isValid() ? QVariant(back) : QVariant());
      cell->setData(Qt::ForegroundRole, fore.isValid() ? QVariant(fore) : QVariant());
    }
  }
}

}  // namespace ui
