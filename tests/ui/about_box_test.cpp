// The real about box on the offscreen platform: its layout, its text from "Company.ini", the
// focus on "确定", and Enter and Escape closing it as usual.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "res/Resource.h"
#include "app/AboutDlg.h"
#include "ui/AboutBox.h"
#include "ui/MainWindow.h"
#include "tests/ui/QtTestHelpers.h"

namespace {

// The box is handed this folder, with a trailing slash, as the place where the tests put
// Company.ini.
std::string Folder(const QTemporaryDir& dir) { return dir.path().toStdString() + "/"; }

// A failed QVERIFY returns from this helper only; the QFile closes the file when it goes out of
// scope.
void WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  QFile f(dir.filePath(QString::fromLatin1(name)));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void layout();
  void showsTheCopyRightValue();
  void missingFileLeavesTheFieldEmpty();
  void focusStartsOnOkAndEnterOrEscapeClose_data();
  void focusStartsOnOkAndEnterOrEscapeClose();
  void aboutCommandOpensTheBoxOnTheNextTurn();
};

void AboutBoxTest::layout() {
  QTemporaryDir dir;
  ui::AboutBox box(nullptr, Folder(dir));
  // Expected sizes are in dialog units turned into pixels by the box's own font, so they hold for
  // whatever font the platform gives.
  const ui::DialogUnits u = ui::DialogUnitsOf(box.font());
  QCOMPARE(box.windowTitle(), QStringLiteral("关于 Tesmar"));
  QCOMPARE(box.size(), QSize(u.X(235), u.Y(131)));
  // Equal minimum and maximum sizes mean the box cannot be resized.
  QCOMPARE(box.minimumSize(), box.maximumSize());
  QVERIFY(box.windowFlags() & Qt::WindowCloseButtonHint);

  auto* ok = qobject_cast<QPushButton*>(box.control(res::IDOK));
  QVERIFY(ok);
  QCOMPARE(ok->text(), QStringLiteral("确定"));
  QVERIFY(ok->isDefault());
  QCOMPARE(ok->geometry(), u.Rect(92, 103, 50, 14));

  auto* text = qobject_cast<QPlainTextEdit*>(box.control(res::IDC_COPYRIGHT));
  QVERIFY(text);
  QVERIFY(text->isReadOnly());
  QCOMPARE(text->geometry(), u.Rect(46, 19, 182, 74));
  QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QVERIFY(!(text->focusPolicy() & Qt::TabFocus));

  // Above it, the program's name and version.
  auto* version = qobject_cast<QLabel*>(box.control(res::IDC_ABOUT_VERSION));
  QVERIFY(version);
  QCOMPARE(version->geometry(), u.Rect(46, 7, 182, 8));

  // The icon: the one unnumbered control, at its place, with a picture.
  QList<QLabel*> labels = box.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  labels.removeAll(version);
  QCOMPARE(labels.size(), 1);
  QCOMPARE(labels[0]->pos(), QPoint(u.X(11), u.Y(17)));
  QVERIFY(!labels[0]->pixmap().isNull());
}

void AboutBoxTest::showsTheCopyRightValue() {
  QTemporaryDir dir;
  // "版权所有 2012" in code page 936 on a line with blanks around "=", after another key.
  WriteFile(dir, "Company.ini", "Company=X\r\n CopyRight = \xB0\xE6\xC8\xA8\xCB\xF9\xD3\xD0 2012\r\n");
  ui::AboutBox box(nullptr, Folder(dir));
  box.InitDialog();
  auto* text = qobject_cast<QPlainTextEdit*>(box.control(res::IDC_COPYRIGHT));
  QCOMPARE(text->toPlainText(), QStringLiteral("版权所有"));
  // The version label joins the program's name with ProgramVersion(), read as Latin-1.
  QCOMPARE(qobject_cast<QLabel*>(box.control(res::IDC_ABOUT_VERSION))->text(),
           QStringLiteral("Tesmar %1 版").arg(QString::fromLatin1(ProgramVersion())));
}

void AboutBoxTest::missingFileLeavesTheFieldEmpty() {
  QTemporaryDir dir;
  ui::AboutBox box(nullptr, Folder(dir));
  box.InitDialog();  // no message box: nothing waits here
  QCOMPARE(qobject_cast<QPlainTextEdit*>(box.control(res::IDC_COPYRIGHT))->toPlainText(), QString());
}

// Each row pairs a key with the result the dialog must end with: Return accepts and Escape
// rejects.
void AboutBoxTest::focusStartsOnOkAndEnterOrEscapeClose_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("result");
  QTest::newRow("enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
  QTest::newRow("escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

void AboutBoxTest::focusStartsOnOkAndEnterOrEscapeClose() {
  QFETCH(int, key);
  QFETCH(int, result);
  QTemporaryDir dir;
  ui::AboutBox box(nullptr, Folder(dir));
  box.InitDialog();
  box.open();
  // The focus is checked only once the box is the active window.
  QVERIFY(QTest::qWaitForWindowActive(&box, kEventTimeoutMs));
  QCOMPARE(box.focusWidget(), box.control(res::IDOK));
  // No key gives this result, so the result compared afterwards can only come from the key press.
  box.setResult(-1);
  QTest::keyClick(box.focusWidget(), Qt::Key(key));
  QTRY_VERIFY_WITH_TIMEOUT(!box.isVisible(), kEventTimeoutMs);
  QCOMPARE(box.result(), result);
}

void AboutBoxTest::aboutCommandOpensTheBoxOnTheNextTurn() {
  ui::MainWindow w;
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w, kEventTimeoutMs));
  QAction* about = FindMenuCommand(w.menuBar(), res::ID_ABOUT);
  QVERIFY(about);

  // Enter in the box closes it, although the main window discards Enter for itself.
  int presses = 0;
  bool focusOnOk = false;
  // Every 10 ms the timer looks for the about box as the active modal window and presses Return in
  // it once, first noting whether the focus is on 确定; presses keeps it from pressing again.
  QTimer poll;
  connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<ui::AboutBox*>(QApplication::activeModalWidget());
    if (!box || !box->isActiveWindow() || presses > 0) return;
    focusOnOk = box->focusWidget() == box->control(res::IDOK);
    ++presses;
    QTest::keyClick(box->focusWidget(), Qt::Key_Return);
  });
  poll.start(10);
  // trigger returns before the timer can fire, so a box that ran a modal loop inside the menu's
  // handling would already have been pressed.
  about->trigger();
  QCOMPARE(presses, 0);  // not opened inside the menu's own handling
  QTRY_COMPARE_WITH_TIMEOUT(presses, 1, kEventTimeoutMs);
  // When no modal widget is left, the box has closed; the main window must still be shown.
  QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kEventTimeoutMs);
  QVERIFY(focusOnOk);
  QVERIFY(w.isVisible());
}

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
