// The production window's kinds of control on Qt, behind the user-interface operations: the
// check box, the list whose ports the user ticks, the board of coloured rows and the records'
// field that shows its end. A window of its own layout holds one of each.
#include <QCheckBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "ui/Board.h"
#include "ui/DialogBuilder.h"
#include "ui/QtUi.h"

namespace {

using res::Kind;
using Tone = UiOps::BoardRow::Tone;

constexpr int kCheck = 1, kList = 2, kBoard = 3, kRecords = 4;

const res::DialogDef& Layout() {
  static const res::DialogDef def{
      1,
      "controls",
      300,
      200,
      {
          {kCheck, Kind::CheckBox, "拒绝重复", 7, 7, 80, 10, true},
          {kList, Kind::ChoiceList, "", 7, 20, 80, 40, true},
          {kBoard, Kind::Board, "", 95, 7, 200, 120, false},
          {kRecords, Kind::ReadOnlyMultiEdit, "", 7, 140, 286, 40, true},
      },
      {kCheck, kList, kRecords},
      {},
  };
  return def;
}

struct Controls {
  QWidget window;
  ui::BuiltDialog built = ui::BuildDialog(Layout(), &window);
  ui::QtUi ui{&window, built};
  template <typename T>
  T* As(int id) { return qobject_cast<T*>(built.controls.at(id)); }
};

}  // namespace

class ProductionControlsTest : public QObject {
  Q_OBJECT

 private slots:
  void kindsAreBuiltAsTheirWidgets();
  void checkBox();
  void choiceListTellsOnlyTheUsersTicks();
  void boardRowsTakeTheirTones_data();
  void boardRowsTakeTheirTones();
  void boardRowsReplaceTheRowsBefore();
  void recordsScrollToTheirEnd();
};

void ProductionControlsTest::kindsAreBuiltAsTheirWidgets() {
  Controls c;
  QVERIFY(c.As<QCheckBox>(kCheck));
  QCOMPARE(c.As<QCheckBox>(kCheck)->text(), QStringLiteral("拒绝重复"));
  QVERIFY(c.As<QListWidget>(kList));
  QVERIFY(c.As<ui::Board>(kBoard));
  // The board is read, never worked: no focus, no editing, no selection.
  QCOMPARE(c.As<ui::Board>(kBoard)->focusPolicy(), Qt::NoFocus);
  QCOMPARE(c.As<ui::Board>(kBoard)->editTriggers(), QAbstractItemView::NoEditTriggers);
  QCOMPARE(c.As<ui::Board>(kBoard)->selectionMode(), QAbstractItemView::NoSelection);
  QCOMPARE(c.As<QCheckBox>(kCheck)->geometry(), c.built.units.Rect(7, 7, 80, 10));
}

void ProductionControlsTest::checkBox() {
  Controls c;
  QVERIFY(!c.ui.IsChecked(kCheck));
  c.ui.SetChecked(kCheck, true);
  QVERIFY(c.ui.IsChecked(kCheck));
  c.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&c.window));
  QTest::mouseClick(c.As<QCheckBox>(kCheck), Qt::LeftButton);
  QVERIFY(!c.ui.IsChecked(kCheck));  // the user's click
  QCOMPARE(c.ui.GetText(kCheck), std::string("拒绝重复"));
  // Kinds that are no check box are never checked.
  c.ui.SetChecked(kList, true);
  QVERIFY(!c.ui.IsChecked(kList));
}

void ProductionControlsTest::choiceListTellsOnlyTheUsersTicks() {
  Controls c;
  QListWidget* list = c.As<QListWidget>(kList);
  QSignalSpy ticks(list, &QListWidget::itemChanged);
  for (const char* port : {"COM1: /dev/pts/3", "COM2: /dev/pts/4", "COM3: /dev/pts/5"})
    c.ui.AddEntry(kList, port);
  QCOMPARE(c.ui.EntryCount(kList), 3);
  QCOMPARE(c.ui.EntryText(kList, 1), std::string("COM2: /dev/pts/4"));  // in the order added
  for (int i = 0; i < 3; ++i) QVERIFY(!c.ui.IsEntryChosen(kList, i));    // a new entry is not
  c.ui.ChooseEntry(kList, 2, true);
  c.ui.ChooseEntry(kList, 7, true);  // past the end: nothing
  c.ui.SetEntryToolTip(kList, 0, "USB");
  QVERIFY(c.ui.IsEntryChosen(kList, 2));
  QVERIFY(!c.ui.IsEntryChosen(kList, 7));
  QCOMPARE(list->item(0)->toolTip(), QStringLiteral("USB"));
  QCOMPARE(ticks.count(), 0);  // the program's changes are not the user's

  // The user ticks the first port with the keyboard.
  c.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&c.window));
  list->setFocus();
  c.ui.SelectIndex(kList, 0);
  QCOMPARE(c.ui.SelectedIndex(kList), 0);
  QTest::keyClick(list, Qt::Key_Space);
  QCOMPARE(ticks.count(), 1);
  QVERIFY(c.ui.IsEntryChosen(kList, 0));
  QVERIFY(!c.ui.IsEntryChosen(kList, 1));

  // A click on an entry's text ticks it, and a second one unticks it; a click on its check box
  // ticks it once.
  const QRect second = list->visualItemRect(list->item(1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  QVERIFY(c.ui.IsEntryChosen(kList, 1));
  QCOMPARE(ticks.count(), 2);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  QVERIFY(!c.ui.IsEntryChosen(kList, 1));
  QStyleOptionViewItem option;
  option.initFrom(list);
  option.rect = second;
  option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
  QVERIFY(c.ui.IsEntryChosen(kList, 1));
  QCOMPARE(ticks.count(), 4);

  c.ui.ResetList(kList);
  QCOMPARE(c.ui.EntryCount(kList), 0);
  QVERIFY(c.ui.EntryText(kList, 0).empty());
  QCOMPARE(ticks.count(), 4);
}

void ProductionControlsTest::boardRowsTakeTheirTones_data() {
  QTest::addColumn<int>("tone");
  QTest::addColumn<QColor>("background");
  QTest::newRow("idle") << int(Tone::Idle) << QColor();
  QTest::newRow("busy") << int(Tone::Busy) << QColor(255, 196, 0);
  QTest::newRow("pass") << int(Tone::Pass) << QColor(30, 150, 60);
  QTest::newRow("fail") << int(Tone::Fail) << QColor(200, 30, 30);
  QTest::newRow("problem") << int(Tone::Problem) << QColor(150, 150, 150);
}

void ProductionControlsTest::boardRowsTakeTheirTones() {
  QFETCH(int, tone);
  QFETCH(QColor, background);
  Controls c;
  auto* board = c.As<ui::Board>(kBoard);
  c.ui.SetBoard(kBoard, {"端口", "状态", "序列号"},
                {{Tone::Idle, {"COM1", "等待", ""}},
                 {static_cast<Tone>(tone), {"COM2", "合格", "SN2"}}});
  QCOMPARE(board->columnCount(), 3);
  QCOMPARE(board->rowCount(), 2);
  QCOMPARE(board->horizontalHeaderItem(1)->text(), QStringLiteral("状态"));
  QCOMPARE(board->item(1, 2)->text(), QStringLiteral("SN2"));
  QCOMPARE(board->ToneOf(1), static_cast<Tone>(tone));
  for (int col = 0; col < 3; ++col) {
    const QBrush brush = board->item(1, col)->background();
    if (background.isValid()) {
      QCOMPARE(brush.color(), background);
      QCOMPARE(brush.style(), Qt::SolidPattern);
    } else {
      QCOMPARE(brush.style(), Qt::NoBrush);  // the window's own
    }
  }
  QCOMPARE(board->item(0, 0)->background().style(), Qt::NoBrush);
  // Readable from a step away: bold, and well over twice the window's text.
  const QFont row = board->item(1, 0)->font();
  QVERIFY(row.bold());
  QVERIFY2(QFontInfo(row).pixelSize() >= 2 * QFontInfo(c.window.font()).pixelSize(),
           qPrintable(QString::number(QFontInfo(row).pixelSize())));
  QVERIFY(board->horizontalHeader()->font().bold());
}

void ProductionControlsTest::boardRowsReplaceTheRowsBefore() {
  Controls c;
  auto* board = c.As<ui::Board>(kBoard);
  c.ui.SetBoard(kBoard, {"Port", "State", "Serial"},
                {{Tone::Fail, {"COM1", "FAILED", "SN1"}}, {Tone::Pass, {"COM2", "PASS", "SN2"}}});
  // One row left, with fewer cells than headings: the rest stay empty, the old tone goes.
  c.ui.SetBoard(kBoard, {"Port", "State", "Serial"}, {{Tone::Idle, {"COM3"}}});
  QCOMPARE(board->rowCount(), 1);
  QCOMPARE(board->item(0, 0)->text(), QStringLiteral("COM3"));
  QCOMPARE(board->item(0, 1)->text(), QString());
  QCOMPARE(board->item(0, 2)->text(), QString());
  QCOMPARE(board->item(0, 0)->background().style(), Qt::NoBrush);
  QCOMPARE(board->ToneOf(0), Tone::Idle);
  QCOMPARE(board->ToneOf(1), Tone::Idle);
  c.ui.SetBoard(kBoard, {"Port", "State", "Serial"}, {});
  QCOMPARE(board->rowCount(), 0);
}

void ProductionControlsTest::recordsScrollToTheirEnd() {
  Controls c;
  c.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&c.window));
  std::string text;
  for (int i = 0; i < 60; ++i) text += "SN" + std::to_string(i) + " PASS\n";
  c.ui.SetText(kRecords, text);
  QScrollBar* bar = c.As<QPlainTextEdit>(kRecords)->verticalScrollBar();
  QVERIFY(bar->maximum() > 0);
  QCOMPARE(bar->value(), 0);
  c.ui.ScrollToEnd(kRecords);
  QCOMPARE(bar->value(), bar->maximum());
}

QTEST_MAIN(ProductionControlsTest)
#include "production_controls_test.moc"
