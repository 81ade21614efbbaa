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
#include <thread>
#include <vector>

#include "res/Resource.h"
#include "ui/HyperLink.h"
#include "ui/MainWindow.h"
#include "tests/support/UiOpsCases.h"
#include "tests/support/WindowCases.h"
#include "tests/ui/QtTestHelpers.h"

using res::Kind;

namespace {

// Control numbers from res are looked up through w.control(), so a negative marker sends Find to a
// search by text instead; a caption has no number of its own.
constexpr int kCaption = -1;  // a fixed caption: found by its text

struct Placed {
  int id;  // control number, or kCaption
  Kind kind;
  const char* text;
  // These numbers are the layout's own, so a closed drop-down is checked at ui::kClosedDropDownDlu
  // instead of the height given here.
  int x, y, width, height;  // dialog units; a drop-down list's height is that of its open list
  // Compared with whether Qt::TabFocus is in the widget's focus policy, so a false here means the
  // control must not be reachable by Tab.
  bool tabStop;
};

// The main window as its layout is documented: each frame (a group box with its title, place
// and size) with the controls that it frames.
struct Frame {
  // Found by its text like a caption, so each frame title must be unique among the client's direct
  // children.
  const char* title;
  // Coordinates are in the client area's dialog units, in the same space as the controls' own,
  // which is what lets the containment check compare them directly.
  int x, y, width, height;
  std::vector<Placed> controls;
};

// Frames and their controls are counted as they are checked, and the total must equal the client's
// direct children. A widget added to the window without an entry here fails the test, as does one
// listed here but not built.
const Frame kFrames[] = {
    {"串口设置", 7, 7, 216, 98, {
        {kCaption, Kind::Label, "串口号：", 23, 21, 33, 8, false},
        {res::IDC_PORT, Kind::DropDown, "", 57, 19, 48, 82, true},
        {kCaption, Kind::Label, "波特率：", 127, 21, 33, 8, false},
        {res::IDC_BAUD, Kind::DropDown, "", 161, 19, 48, 84, true},
        {kCaption, Kind::Label, "数据位：", 23, 43, 33, 8, false},
        {res::IDC_DATABITS, Kind::DropDown, "", 57, 41, 48, 62, true},
        {kCaption, Kind::Label, "校验位：", 127, 43, 33, 8, false},
        {res::IDC_PARITY, Kind::DropDown, "", 161, 41, 48, 62, true},
        {kCaption, Kind::Label, "停止位：", 23, 65, 33, 8, false},
        {res::IDC_STOPBITS, Kind::DropDown, "", 57, 63, 48, 53, true},
        {res::IDC_REFRESH, Kind::Button, "刷新 (&R)", 47, 85, 50, 14, true},
        {res::IDC_OPEN, Kind::DefaultButton, "打开 (&O)", 127, 85, 50, 14, true}}},
    {"模块信息", 230, 7, 113, 98, {
        {kCaption, Kind::Label, "模块型号：", 237, 21, 41, 8, false},
        {res::IDC_MODEL, Kind::ReadOnlyEdit, "", 279, 18, 55, 14, true},
        {kCaption, Kind::Label, "版本号：", 237, 43, 33, 8, false},
        {res::IDC_VERSION, Kind::ReadOnlyEdit, "", 279, 40, 55, 14, true},
        {kCaption, Kind::Label, "序列号：", 237, 65, 33, 8, false},
        {res::IDC_SERIALNO, Kind::ReadOnlyEdit, "", 279, 62, 55, 14, true},
        {res::IDC_READ_INFO, Kind::Button, "读取 (&I)", 268, 85, 50, 14, true}}},
    {"模块设置", 7, 116, 336, 85, {
        {kCaption, Kind::Label, "串口速率：", 15, 133, 41, 8, false},
        {res::IDC_MODULE_BAUD, Kind::DropDown, "", 57, 131, 48, 85, true},
        {kCaption, Kind::Label, "奇偶校验：", 119, 133, 41, 8, false},
        {res::IDC_MODULE_PARITY, Kind::DropDown, "", 161, 131, 48, 81, true},
        {kCaption, Kind::Label, "射频速率：", 242, 133, 41, 8, false},
        {res::IDC_AIR_RATE, Kind::DropDown, "", 284, 131, 48, 84, true},
        {kCaption, Kind::Label, "频道号：", 23, 156, 33, 8, false},
        {res::IDC_CHANNEL, Kind::Edit, "", 57, 153, 48, 14, true},
        {kCaption, Kind::Label, "载波频率：", 119, 156, 41, 8, false},
        {res::IDC_FREQ, Kind::Edit, "", 161, 153, 48, 14, true},
        {kCaption, Kind::Label, "MHz", 213, 157, 13, 8, false},
        {kCaption, Kind::Label, "模块地址：", 15, 179, 41, 8, false},
        {res::IDC_ADDRESS, Kind::Edit, "", 57, 176, 48, 14, true},
        {kCaption, Kind::Label, "发射功率：", 119, 179, 41, 8, false},
        {res::IDC_POWER, Kind::DropDown, "", 161, 177, 48, 88, true},
        {kCaption, Kind::Label, "dbm", 213, 179, 13, 8, false},
        {res::IDC_READ_SETTINGS, Kind::Button, "读取 (&D)", 268, 153, 50, 14, true},
        {res::IDC_WRITE, Kind::Button, "写入 (&W)", 268, 177, 50, 14, true}}},
    {"串口状态", 351, 7, 67, 41, {
        {res::IDC_PORT_STATUS, Kind::Label, "未打开", 356, 26, 58, 8, false}}},
    {"模块状态", 351, 58, 67, 41, {
        {res::IDC_MODULE_STATUS, Kind::Label, "未插入模块", 356, 78, 58, 8, false},
        {res::IDC_SEARCH_PROGRESS, Kind::ProgressBar, "", 356, 89, 58, 4, false}}},
    {"日期", 351, 108, 67, 41, {
        {res::IDC_DATE, Kind::Label, "xxxx年xx月xx日", 356, 128, 58, 8, false}}},
    {"时间", 351, 159, 67, 41, {
        {res::IDC_TIME, Kind::Label, "xx小时xx分", 356, 179, 58, 8, false}}},
    {"支持信息", 7, 211, 411, 29, {
        {kCaption, Kind::Label, "公司名称：", 11, 225, 41, 8, false},
        {res::IDC_COMPANY, Kind::Label, "公司", 53, 225, 120, 8, false},
        {kCaption, Kind::Label, "电话：", 178, 225, 25, 8, false},
        {res::IDC_TELEPHONE, Kind::Label, "+86", 205, 225, 85, 8, false},
        {kCaption, Kind::Label, "网址：", 293, 225, 25, 8, false},
        {res::IDC_WEBSITE, Kind::HyperLink, "url", 320, 225, 92, 8, false}}},
};

using windowcases::kTabOrder;

// Pixels of dialog units for a font, worked out here from its metrics.
struct Scale {
  double unitX, unitY;
  // The horizontal unit is a quarter of the average letter width, and that average is rounded to
  // whole pixels first. For example, 52 letters that are 364 px wide give 7 px, so unitX is 1.75
  // and a 48-unit width is 84 px. The vertical unit is an eighth of the line height: 16 px gives
  // 2, so 14 units are 28 px.
  explicit Scale(const QFont& font) {
    QFontMetrics m(font);
    const int letters =
        m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    unitX = qRound(letters / 52.0) / 4.0;
    unitY = m.height() / 8.0;
  }
  // Every place is rounded on its own rather than summed from rounded parts, so x plus width may
  // differ by a pixel from the rounded right edge. The window under test has to round the same
  // way.
  int X(int dlu) const { return qRound(dlu * unitX); }
  int Y(int dlu) const { return qRound(dlu * unitY); }
};

// The kind of control that a widget is, as far as the layout tells kinds apart.
Kind KindOf(QWidget* w) {
  // The order matters: each more specific class is tried before the fallback, and any widget not
  // recognised here counts as a label.
  if (qobject_cast<QGroupBox*>(w)) return Kind::GroupBox;
  if (qobject_cast<CHyperLink*>(w)) return Kind::HyperLink;
  if (auto* b = qobject_cast<QPushButton*>(w))
    return b->isDefault() ? Kind::DefaultButton : Kind::Button;
  if (auto* e = qobject_cast<QLineEdit*>(w))
    return e->isReadOnly() ? Kind::ReadOnlyEdit : Kind::Edit;
  // An editable combo box accepts typed text, so the layout treats it as an edit field rather than
  // a drop-down.
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->isEditable() ? Kind::Edit : Kind::DropDown;
  if (qobject_cast<QProgressBar*>(w)) return Kind::ProgressBar;
  return Kind::Label;
}

// Drop-downs and progress bars yield an empty string, which is why their entries in kFrames carry
// "" as their text.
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
  void enterPressesTheButtonOfTheFocusedGroup();
  void mnemonicsPressTheirButtonsAndQuitCloses();
  void closingRunsTheCloseHandlerOnce();
  void dropDownListsKeepWindowsSemantics();
  void focusStaysWithTheLockedButton();
  void messageBoxTakesTheApplicationNameForAnEmptyCaption();
  void workPostedFromAnotherThreadRunsInOrderOnTheUiThread();
  void refusedFieldsStayMarkedUntilTheirTextChanges();
  void searchProgressShowsAndHides();
};

// The window's direct child that shows text: a control by its number, a caption or frame title
// by its text (each is unique).
QWidget* Find(ui::MainWindow& w, const QList<QWidget*>& widgets, int id, const char* text) {
  // For a caption this is a linear scan that returns the first child whose text matches. A missing
  // one yields nullptr, which the caller's QVERIFY2 reports.
  if (id != kCaption) return w.control(id);
  for (QWidget* widget : widgets)
    if (TextOf(widget) == QString::fromUtf8(text)) return widget;
  return nullptr;
}

void MainWindowTest::everyControlMatchesTheLayout() {
  ui::MainWindow w;
  const QFont font = w.client()->font();
  // Every width compared below is measured with this font, so without these glyphs the Chinese
  // captions would be measured with other glyphs.
  QVERIFY2(QFontMetrics(font).inFont(QChar(0x4E32)), "the dialog font has no Chinese glyphs");
  const Scale s(font);
  const QList<QWidget*> widgets =
      w.client()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  qsizetype documented = 0;

  for (const Frame& f : kFrames) {
    QWidget* frame = Find(w, widgets, kCaption, f.title);
    QVERIFY2(qobject_cast<QGroupBox*>(frame), f.title);
    // The frame must sit exactly at its scaled place; a one-pixel difference in rounding fails
    // here.
    QCOMPARE(frame->geometry(), QRect(s.X(f.x), s.Y(f.y), s.X(f.width), s.Y(f.height)));
    ++documented;
    for (const Placed& c : f.controls) {
      const QByteArray where =
          QByteArray(f.title) + " / " + QByteArray::number(c.id) + " " + c.text;
      // A numbered control is found by its number and its text is then checked separately; a
      // caption is found by that same text, so its text comparison always holds once it is found.
      QWidget* widget = Find(w, widgets, c.id, c.text);
      QVERIFY2(widget, where);
      ++documented;
      QVERIFY2(KindOf(widget) == c.kind, where);
      QCOMPARE(TextOf(widget), QString::fromUtf8(c.text));

      // A drop-down list is laid out with its list opened; closed it is one line high. The link
      // label keeps its corner and takes the size of its text.
      const int height = c.kind == Kind::DropDown ? ui::kClosedDropDownDlu : c.height;
      QRect place(s.X(c.x), s.Y(c.y), s.X(c.width), s.Y(height));
      // A caption's width is the larger of the layout's width and its text's width, so a longer
      // English text makes the caption wider but it is never narrower than the layout.
      if (c.kind == Kind::Label && c.id == kCaption)  // a caption is never cut
        place.setWidth(
            qMax(place.width(), QFontMetrics(widget->font()).horizontalAdvance(TextOf(widget))));
      if (c.kind == Kind::HyperLink)
        place.setSize(QFontMetrics(widget->font()).size(Qt::TextSingleLine, TextOf(widget)));
      QCOMPARE(widget->geometry(), place);
      // Inside its frame, and above it: a frame stacked over a control would hide it.
      QVERIFY2(frame->geometry().contains(place), where);
      // Later siblings are painted over earlier ones, so every control must come after its frame
      // in the child list.
      QVERIFY2(widgets.indexOf(widget) > widgets.indexOf(frame), where);

      QVERIFY2(bool(widget->focusPolicy() & Qt::TabFocus) == c.tabStop, where);
      QVERIFY2(widget->isEnabled(), where);
      // Only the search's progress bar waits hidden until the program shows it.
      QVERIFY2(widget->isVisibleTo(w.client()) == (c.kind != Kind::ProgressBar), where);
    }
  }
  // The counter includes the frames, so this equality holds only if the client has nothing beyond
  // the frames and controls listed in kFrames.
  QCOMPARE(widgets.size(), documented);  // and nothing else
}

void MainWindowTest::windowIsFixedWithCaptionAndFrame() {
  ui::MainWindow w;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w, kEventTimeoutMs));
  const Scale s(w.client()->font());
  QCOMPARE(w.windowTitle(), QStringLiteral("ORV-Tesmar"));
  // 425 by 247 dialog units is the client area; the window adds only the menu bar's height above
  // it.
  QCOMPARE(w.client()->size(), QSize(s.X(425), s.Y(247)));
  QCOMPARE(w.client()->y(), w.menuBar()->height());  // the client area lies below the menu bar
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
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
  QList<QAction*> actions;
  for (QAction* menu : menus)
    for (QAction* a : menu->menu()->actions())
      if (!a->isSeparator()) actions.push_back(a);
  QCOMPARE(actions.size(), qsizetype(std::size(windowcases::kMenuItems)));
  for (int i = 0; i < actions.size(); ++i) {
    QCOMPARE(actions[i]->text(), QString::fromUtf8(windowcases::kMenuItems[i].text));
    QVERIFY(actions[i]->isEnabled());
    actions[i]->trigger();
    // Triggering must not call the handler at once; the command runs only after the event loop
    // turns, when the menu has closed.
    QVERIFY(ran.size() == size_t(i));  // not yet: on the next turn of the event loop
    QTRY_COMPARE_WITH_TIMEOUT(ran.size(), size_t(i + 1), kEventTimeoutMs);
    QCOMPARE(ran.back(), windowcases::kMenuItems[i].command);
  }
}

void MainWindowTest::tabOrderAndFirstFocus() {
  ui::MainWindow w;
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w, kEventTimeoutMs));
  QCOMPARE(QApplication::focusWidget(), w.control(res::IDC_PORT));

  std::vector<int> order;
  QWidget* first = w.control(res::IDC_PORT);
  QWidget* next = first;
  do {
    // The object name carries the control number after its first three characters, so the chain
    // can be compared with kTabOrder's numbers.
    if (next->focusPolicy() & Qt::TabFocus) order.push_back(next->objectName().mid(3).toInt());
    next = next->nextInFocusChain();
  } while (next != first && order.size() <= kTabOrder.size());
  QCOMPARE(order, kTabOrder);

  // Tab and Shift+Tab walk it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), w.control(kTabOrder[1]));
  // Tab from the Open button crosses into the next frame at the model field, and Shift+Tab must
  // come back across the same boundary.
  w.control(res::IDC_OPEN)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), w.control(res::IDC_MODEL));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), w.control(res::IDC_OPEN));
}

// Read, Write and Open keep the focus through their exchange, as uiopscases::FocusFaults says.
void MainWindowTest::focusStaysWithTheLockedButton() {
  ui::MainWindow w;
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w, kEventTimeoutMs));
  const std::vector<std::string> faults = uiopscases::FocusFaults(
      w.ui(), [&w](int id) { w.control(id)->setFocus(Qt::TabFocusReason); },
      [&w] {
        QWidget* f = QApplication::focusWidget();
        // No focus, or focus on the window itself, is reported as control 0.
        return f == nullptr || f == &w ? 0 : f->objectName().mid(3).toInt();
      });
  QVERIFY2(faults.empty(), faults.empty() ? "" : faults.front().c_str());
}

// Enter (main or keypad) presses the button of the focused control's group, which shows as the
// default button, and leaves the focus where it is; a disabled button is not pressed. Escape does
// nothing, and neither closes the window.
void MainWindowTest::enterPressesTheButtonOfTheFocusedGroup() {
  ui::MainWindow w;
  std::vector<int> pressed;
  for (int id : {res::IDC_OPEN, res::IDC_REFRESH, res::IDC_READ_INFO, res::IDC_READ_SETTINGS,
                 res::IDC_WRITE})
    w.SetHandler(id, [&pressed, id] { pressed.push_back(id); });
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w, kEventTimeoutMs));

  for (const windowcases::EnterCase& c : windowcases::kEnter) {
    const QByteArray where = QByteArray::number(c.focused);
    QWidget* target = w.control(c.focused);
    target->setFocus(Qt::TabFocusReason);
    // The button Enter should press must already show as the default button while this control has
    // the focus.
    QVERIFY2(qobject_cast<QPushButton*>(w.control(c.pressed))->isDefault(), where);
    pressed.clear();
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(target, Qt::Key_Escape);
    // Return and keypad Enter each press the button once; Escape adds nothing, so exactly two
    // presses are expected.
    QCOMPARE(pressed, (std::vector<int>{c.pressed, c.pressed}));
    QCOMPARE(QApplication::focusWidget(), target);
    QVERIFY2(w.isVisible(), where);
    // A result of 0 means neither key accepted nor rejected the window.
    QCOMPARE(w.result(), 0);
  }

  pressed.clear();
  // With Write disabled, Enter in the frequency field and Enter on the window itself must both
  // press nothing.
  w.ui().Enable(res::IDC_WRITE, false);
  w.control(res::IDC_FREQ)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w.control(res::IDC_FREQ), Qt::Key_Return);
  QTest::keyClick(&w, Qt::Key_Return);  // the window itself: no group
  QCOMPARE(pressed, std::vector<int>{});
}

// Alt and a button's letter press it, in either language; 文件 > 退出 (Ctrl+Q) closes the window
// as its close button does.
void MainWindowTest::mnemonicsPressTheirButtonsAndQuitCloses() {
  ui::MainWindow w;
  std::vector<int> pressed;
  for (int id : {res::IDC_OPEN, res::IDC_REFRESH, res::IDC_READ_INFO, res::IDC_READ_SETTINGS,
                 res::IDC_WRITE})
    w.SetHandler(id, [&pressed, id] { pressed.push_back(id); });
  int closed = 0;
  w.SetCloseHandler([&closed] { ++closed; });
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  const struct {
    Qt::Key key;
    int button;
  } keys[] = {{Qt::Key_R, res::IDC_REFRESH}, {Qt::Key_O, res::IDC_OPEN},
              {Qt::Key_I, res::IDC_READ_INFO}, {Qt::Key_D, res::IDC_READ_SETTINGS},
              {Qt::Key_W, res::IDC_WRITE}};
  for (const auto& k : keys) {
    pressed.clear();
    // The key goes to whichever widget holds the focus, so the mnemonic must work from any
    // control.
    QTest::keyClick(QApplication::focusWidget(), k.key, Qt::AltModifier);
    // The press may arrive on a later turn of the event loop, so the comparison is retried until
    // it holds.
    QTRY_COMPARE(pressed, std::vector<int>{k.button});
  }

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
  QTRY_VERIFY(!w.isVisible());
  // Quitting from the menu must run the close handler just once, as the close button would.
  QCOMPARE(closed, 1);
}

void MainWindowTest::closingRunsTheCloseHandlerOnce() {
  ui::MainWindow w;
  int closed = 0;
  w.SetCloseHandler([&closed] { ++closed; });
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w, kEventTimeoutMs));
  QVERIFY(w.close());
  QVERIFY(!w.isVisible());
  // A second close request after the window is already hidden must not run the handler again.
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
  // The name is set before the box opens, because an empty caption falls back to it.
  QCoreApplication::setApplicationName(QStringLiteral("Tesmar"));
  SeenBox seen[2];
  // The closer is armed before each call because the message box blocks until it is closed.
  CloseNextMessageBox(seen[0]);
  w.ui().MessageBoxWithDetails("无法创建配置文件！", "", UiOps::Icon::None,
                               "/x/Type.ini\nNo space left on device");
  CloseNextMessageBox(seen[1]);
  w.ui().MessageBox("未找到串口设备！", "错误", UiOps::Icon::Error);
  QVERIFY(seen[0].seen && seen[1].seen);
  QCOMPARE(seen[0].title, QStringLiteral("Tesmar"));
  QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
  // Details are passed through as they stand, including the line break between the path and the
  // error.
  QCOMPARE(seen[0].details, QStringLiteral("/x/Type.ini\nNo space left on device"));
  QCOMPARE(seen[1].title, QStringLiteral("错误"));
  QCOMPARE(seen[1].text, QStringLiteral("未找到串口设备！"));
  QCOMPARE(seen[1].icon, QMessageBox::Critical);
  QCOMPARE(seen[1].details, QString());
}

void MainWindowTest::workPostedFromAnotherThreadRunsInOrderOnTheUiThread() {
  ui::MainWindow w;
  const std::vector<std::string> faults = uiopscases::PostedWorkFaults(
      w.dispatcher(),
      [](const std::function<bool()>& done) { return QTest::qWaitFor(done, kEventTimeoutMs); });
  QVERIFY2(faults.empty(), faults.empty() ? "" : faults.front().c_str());
}

void MainWindowTest::refusedFieldsStayMarkedUntilTheirTextChanges() {
  ui::MainWindow w;
  UiOps& ui = w.ui();
  auto* channel = qobject_cast<QLineEdit*>(w.control(res::IDC_CHANNEL));
  auto* power = qobject_cast<QComboBox*>(w.control(res::IDC_POWER));
  // Two entries are added so that selecting index 1 below picks an existing entry.
  for (const char* e : {"-1", "2"}) ui.AddEntry(res::IDC_POWER, e);
  ui.SetText(res::IDC_CHANNEL, "300");
  // The colour is captured before any mark, so the field can later be checked as restored exactly.
  const QColor base = channel->palette().color(QPalette::Base);

  ui.MarkRefused(res::IDC_CHANNEL, "频道号：应为 0 到 255 之间的整数");
  ui.MarkRefused(res::IDC_POWER, "发射功率：请从列表中选择 -1 或 2 (dBm)");
  QVERIFY(channel->property("refused").toBool());
  QCOMPARE(channel->toolTip(), QStringLiteral("频道号：应为 0 到 255 之间的整数"));
  QVERIFY(channel->palette().color(QPalette::Base) != base);
  // Marking the same field a second time must leave one mark that a single edit removes, not two.
  ui.MarkRefused(res::IDC_CHANNEL, "频道号：应为 0 到 255 之间的整数");  // twice: one mark

  // Typing takes the mark and the tip away; so does the program setting a new text or entry.
  QTest::keyClick(channel, Qt::Key_Delete);
  QVERIFY(!channel->property("refused").toBool());
  QCOMPARE(channel->toolTip(), QString());
  QCOMPARE(channel->palette().color(QPalette::Base), base);
  QVERIFY(power->property("refused").toBool());
  // Selecting an entry counts as a new value, so the power field's mark goes as well.
  ui.SelectIndex(res::IDC_POWER, 1);
  QVERIFY(!power->property("refused").toBool());
  QCOMPARE(power->toolTip(), QString());

  // The same text again is no change: the mark stays.
  ui.MarkRefused(res::IDC_CHANNEL, "x");
  // Setting the text it already holds is not a change, so the mark set just before must stay.
  ui.SetText(res::IDC_CHANNEL, ui.GetText(res::IDC_CHANNEL));
  QVERIFY(channel->property("refused").toBool());
}

void MainWindowTest::searchProgressShowsAndHides() {
  ui::MainWindow w;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w, kEventTimeoutMs));
  auto* bar = qobject_cast<QProgressBar*>(w.control(res::IDC_SEARCH_PROGRESS));
  QVERIFY(bar != nullptr);
  QVERIFY(!bar->isVisible());
  QVERIFY(!bar->isTextVisible());
  // The value and range are set while the bar is hidden, so it shows 8 of 18 the moment it
  // appears.
  w.ui().SetProgress(res::IDC_SEARCH_PROGRESS, 8, 18);
  w.ui().SetVisible(res::IDC_SEARCH_PROGRESS, true);
  QVERIFY(bar->isVisible());
  QCOMPARE(bar->value(), 8);
  QCOMPARE(bar->maximum(), 18);
  // It lies inside the 模块状态 frame, under label 1006.
  const QRect label = w.control(res::IDC_MODULE_STATUS)->geometry();
  // The bar must start at or below the status label's last row, so the two never overlap.
  QVERIFY(bar->geometry().top() >= label.bottom());
  w.ui().SetVisible(res::IDC_SEARCH_PROGRESS, false);
  QVERIFY(!bar->isVisible());
}

// QTEST_MAIN creates the application object and runs each private slot as a test, in the order
// they are declared.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
