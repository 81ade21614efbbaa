// The real main window on the offscreen platform: every control against the layout of dialog
// 102, the menu bar, the tab order, the keys that must do nothing, and the Qt controls behind
// the user-interface operations.
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <vector>

#include "res/Resource.h"
#include "ui/HyperLink.h"
#include "ui/MainWindow.h"
#include "tests/support/UiOpsCases.h"
#include "tests/support/WindowCases.h"
#include "tests/ui/QtTestHelpers.h"

using res::Kind;
using windowcases::kLayout;
using windowcases::kTabOrder;

namespace {

// Pixels of dialog units for a font, worked out here from its metrics.
struct Scale {
  double unitX, unitY;
  explicit Scale(const QFont& font) {
    QFontMetrics m(font);
    const int letters =
        m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    unitX = qRound(letters / 52.0) / 4.0;
    unitY = m.height() / 8.0;
  }
  int X(int dlu) const { return qRound(dlu * unitX); }
  int Y(int dlu) const { return qRound(dlu * unitY); }
};

// The kind of control that a widget is, as far as the layout tells kinds apart.
Kind KindOf(QWidget* w) {
  if (qobject_cast<QGroupBox*>(w)) return Kind::GroupBox;
  if (qobject_cast<CHyperLink*>(w)) return Kind::HyperLink;
  if (auto* b = qobject_cast<QPushButton*>(w))
    return b->isDefault() ? Kind::DefaultButton : Kind::Button;
  if (auto* e = qobject_cast<QLineEdit*>(w))
    return e->isReadOnly() ? Kind::ReadOnlyEdit : Kind::Edit;
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->isEditable() ? Kind::Edit : Kind::DropDown;
  if (qobject_cast<QProgressBar*>(w)) return Kind::ProgressBar;
  return Kind::Label;
}

QString TextOf(QWidget* w) {
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return {};
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void everyControlMatchesTheLayout();
  void windowIsFixedWithCaptionAndFrame();
  void menuBarItemsRunTheirCommandsAfterTheMenuCloses();
  void tabOrderAndFirstFocus();
  void enterAndEscapeDoNothing();
  void closingRunsTheCloseHandlerOnce();
  void dropDownListsKeepWindowsSemantics();
  void messageBoxTakesTheApplicationNameForAnEmptyCaption();
  void workPostedFromAnotherThreadRunsInOrderOnTheUiThread();
  void refusedFieldsStayMarkedUntilTheirTextChanges();
  void searchProgressShowsAndHides();
};

void MainWindowTest::everyControlMatchesTheLayout() {
  ui::MainWindow w;
  const QFont font = w.client()->font();
  QVERIFY2(QFontMetrics(font).inFont(QChar(0x4E32)), "the dialog font has no Chinese glyphs");
  const Scale s(font);
  const QList<QWidget*> widgets =
      w.client()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  QCOMPARE(widgets.size(), qsizetype(std::size(kLayout)));

  for (int i = 0; i < widgets.size(); ++i) {
    const windowcases::Row& r = kLayout[i];
    QWidget* widget = widgets[i];
    const QByteArray where =
        QByteArray("row ") + QByteArray::number(i) + " id " + QByteArray::number(r.id);
    if (r.id >= 0) QVERIFY2(w.control(r.id) == widget, where);

    Kind expected = r.kind;
    if (expected == Kind::SortedDropDown) expected = Kind::DropDown;
    QVERIFY2(KindOf(widget) == expected, where);
    QCOMPARE(TextOf(widget), QString::fromUtf8(r.text));

    // A drop-down list is laid out with its list opened; closed it is one line high. The link
    // label keeps its corner and takes the size of its text.
    const bool dropDown = expected == Kind::DropDown;
    const int height = dropDown ? ui::kClosedDropDownDlu : r.height;
    QRect place(s.X(r.x), s.Y(r.y), s.X(r.width), s.Y(height));
    if (expected == Kind::Label && r.id < 0)  // a caption is never cut
      place.setWidth(
          qMax(place.width(), QFontMetrics(widget->font()).horizontalAdvance(TextOf(widget))));
    if (expected == Kind::HyperLink)
      place.setSize(QFontMetrics(widget->font()).size(Qt::TextSingleLine, TextOf(widget)));
    QCOMPARE(widget->geometry(), place);
    QVERIFY2(bool(widget->focusPolicy() & Qt::TabFocus) == r.tabStop, where);
    QVERIFY2(widget->isEnabled(), where);
    // Only the search's progress bar waits hidden until the program shows it.
    QVERIFY2(widget->isVisibleTo(w.client()) == (expected != Kind::ProgressBar), where);
  }
}

void MainWindowTest::windowIsFixedWithCaptionAndFrame() {
  ui::MainWindow w;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  const Scale s(w.client()->font());
  QCOMPARE(w.windowTitle(), QStringLiteral("ORV-Tesmar"));
  QCOMPARE(w.client()->size(), QSize(s.X(425), s.Y(247)));
  QCOMPARE(w.client()->y(), w.menuBar()->height());  // the client area lies below the menu bar
  QCOMPARE(w.minimumSize(), w.maximumSize());
  QCOMPARE(w.size(), QSize(s.X(425), s.Y(247) + w.menuBar()->height()));
  const Qt::WindowFlags flags = w.windowFlags();
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  QVERIFY(flags & Qt::WindowSystemMenuHint);
  QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  QVERIFY(!w.windowIcon().isNull());
}

void MainWindowTest::menuBarItemsRunTheirCommandsAfterTheMenuCloses() {
  ui::MainWindow w;
  std::vector<int> ran;
  for (const auto& item : windowcases::kMenuItems)
    w.SetHandler(item.command, [&ran, c = item.command] { ran.push_back(c); });

  const QList<QAction*> menus = w.menuBar()->actions();
  QCOMPARE(menus.size(), qsizetype(std::size(windowcases::kMenus)));
  for (int i = 0; i < menus.size(); ++i)
    QCOMPARE(menus[i]->text(), QString::fromUtf8(windowcases::kMenus[i]));
  QList<QAction*> actions = menus[0]->menu()->actions() + menus[1]->menu()->actions();
  QCOMPARE(actions.size(), qsizetype(std::size(windowcases::kMenuItems)));
  for (int i = 0; i < actions.size(); ++i) {
    QCOMPARE(actions[i]->text(), QString::fromUtf8(windowcases::kMenuItems[i].text));
    QVERIFY(actions[i]->isEnabled());
    actions[i]->trigger();
    QVERIFY(ran.size() == size_t(i));  // not yet: on the next turn of the event loop
    QTRY_COMPARE(ran.size(), size_t(i + 1));
    QCOMPARE(ran.back(), windowcases::kMenuItems[i].command);
  }
}

void MainWindowTest::tabOrderAndFirstFocus() {
  ui::MainWindow w;
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  QCOMPARE(QApplication::focusWidget(), w.control(res::IDC_PORT));

  std::vector<int> order;
  QWidget* first = w.control(res::IDC_PORT);
  QWidget* next = first;
  do {
    if (next->focusPolicy() & Qt::TabFocus) order.push_back(next->objectName().mid(3).toInt());
    next = next->nextInFocusChain();
  } while (next != first && order.size() <= kTabOrder.size());
  QCOMPARE(order, kTabOrder);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), w.control(res::IDC_OPEN));
}

void MainWindowTest::enterAndEscapeDoNothing() {
  ui::MainWindow w;
  int opened = 0;
  w.SetHandler(res::IDC_OPEN, [&opened] { ++opened; });
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w));

  const int targets[] = {0, res::IDC_PORT, res::IDC_OPEN, res::IDC_FREQ, res::IDC_SERIALNO};
  for (int id : targets) {
    QWidget* target = id ? w.control(id) : static_cast<QWidget*>(&w);
    if (id) target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY2(w.isVisible(), QByteArray::number(id));
    QCOMPARE(w.result(), 0);
  }
  QCOMPARE(opened, 0);

  // The route itself works: a click reaches the handler.
  QTest::mouseClick(w.control(res::IDC_OPEN), Qt::LeftButton);
  QCOMPARE(opened, 1);
}

void MainWindowTest::closingRunsTheCloseHandlerOnce() {
  ui::MainWindow w;
  int closed = 0;
  w.SetCloseHandler([&closed] { ++closed; });
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QVERIFY(w.close());
  QVERIFY(!w.isVisible());
  w.reject();
  QCOMPARE(closed, 1);
}

void MainWindowTest::dropDownListsKeepWindowsSemantics() {
  ui::MainWindow w;
  const std::vector<std::string> faults = uiopscases::DropDownFaults(w.ui());
  QVERIFY2(faults.empty(), faults.empty() ? "" : faults.front().c_str());
  // File text shows as it stands, never as markup.
  QCOMPARE(qobject_cast<QLabel*>(w.control(res::IDC_COMPANY))->textFormat(), Qt::PlainText);
}

void MainWindowTest::messageBoxTakesTheApplicationNameForAnEmptyCaption() {
  ui::MainWindow w;
  QCoreApplication::setApplicationName(QStringLiteral("Tesmar"));
  SeenBox seen[2];
  CloseNextMessageBox(seen[0]);
  w.ui().MessageBoxWithDetails("无法创建配置文件！", "", UiOps::Icon::None,
                               "/x/Type.ini\nNo space left on device");
  CloseNextMessageBox(seen[1]);
  w.ui().MessageBox("未找到串口设备！", "错误", UiOps::Icon::Error);
  QVERIFY(seen[0].seen && seen[1].seen);
  QCOMPARE(seen[0].title, QStringLiteral("Tesmar"));
  QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
  QCOMPARE(seen[0].details, QStringLiteral("/x/Type.ini\nNo space left on device"));
  QCOMPARE(seen[1].title, QStringLiteral("错误"));
  QCOMPARE(seen[1].text, QStringLiteral("未找到串口设备！"));
  QCOMPARE(seen[1].icon, QMessageBox::Critical);
  QCOMPARE(seen[1].details, QString());
}

void MainWindowTest::workPostedFromAnotherThreadRunsInOrderOnTheUiThread() {
  ui::MainWindow w;
  const std::vector<std::string> faults = uiopscases::PostedWorkFaults(
      w.dispatcher(), [](const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); });
  QVERIFY2(faults.empty(), faults.empty() ? "" : faults.front().c_str());
}

void MainWindowTest::refusedFieldsStayMarkedUntilTheirTextChanges() {
  ui::MainWindow w;
  UiOps& ui = w.ui();
  auto* channel = qobject_cast<QLineEdit*>(w.control(res::IDC_CHANNEL));
  auto* power = qobject_cast<QComboBox*>(w.control(res::IDC_POWER));
  for (const char* e : {"-1", "2"}) ui.AddEntry(res::IDC_POWER, e);
  ui.SetText(res::IDC_CHANNEL, "300");
  const QColor base = channel->palette().color(QPalette::Base);

  ui.MarkRefused(res::IDC_CHANNEL, "频道号：应为 0 到 255 之间的整数");
  ui.MarkRefused(res::IDC_POWER, "发射功率：请从列表中选择 -1 或 2 (dBm)");
  QVERIFY(channel->property("refused").toBool());
  QCOMPARE(channel->toolTip(), QStringLiteral("频道号：应为 0 到 255 之间的整数"));
  QVERIFY(channel->palette().color(QPalette::Base) != base);
  ui.MarkRefused(res::IDC_CHANNEL, "频道号：应为 0 到 255 之间的整数");  // twice: one mark

  // Typing takes the mark and the tip away; so does the program setting a new text or entry.
  QTest::keyClick(channel, Qt::Key_Delete);
  QVERIFY(!channel->property("refused").toBool());
  QCOMPARE(channel->toolTip(), QString());
  QCOMPARE(channel->palette().color(QPalette::Base), base);
  QVERIFY(power->property("refused").toBool());
  ui.SelectIndex(res::IDC_POWER, 1);
  QVERIFY(!power->property("refused").toBool());
  QCOMPARE(power->toolTip(), QString());

  // The same text again is no change: the mark stays.
  ui.MarkRefused(res::IDC_CHANNEL, "x");
  ui.SetText(res::IDC_CHANNEL, ui.GetText(res::IDC_CHANNEL));
  QVERIFY(channel->property("refused").toBool());
}

void MainWindowTest::searchProgressShowsAndHides() {
  ui::MainWindow w;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  auto* bar = qobject_cast<QProgressBar*>(w.control(res::IDC_SEARCH_PROGRESS));
  QVERIFY(bar != nullptr);
  QVERIFY(!bar->isVisible());
  QVERIFY(!bar->isTextVisible());
  w.ui().SetProgress(res::IDC_SEARCH_PROGRESS, 8, 18);
  w.ui().SetVisible(res::IDC_SEARCH_PROGRESS, true);
  QVERIFY(bar->isVisible());
  QCOMPARE(bar->value(), 8);
  QCOMPARE(bar->maximum(), 18);
  // It lies inside the 模块状态 frame, under label 1006.
  const QRect label = w.control(res::IDC_MODULE_STATUS)->geometry();
  QVERIFY(bar->geometry().top() >= label.bottom());
  w.ui().SetVisible(res::IDC_SEARCH_PROGRESS, false);
  QVERIFY(!bar->isVisible());
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
