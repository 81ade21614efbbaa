// The real module type dialog on the offscreen platform: its layout and tab order, the focus on
// OK, Enter storing the list and Escape, Cancel and the close box leaving the file alone.
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "res/Resource.h"
#include "ui/MainWindow.h"
#include "ui/Tesmar_SETTING.h"
#include "tests/ui/QtTestHelpers.h"

namespace {

std::string Folder(const QTemporaryDir& dir) { return dir.path().toStdString() + "/"; }

// Returns the file's bytes, or "<missing>" when it cannot be opened, so a comparison tells an
// absent file apart from an empty one.
QByteArray ReadFile(const QTemporaryDir& dir) {
  QFile f(dir.filePath(QStringLiteral("Type.ini")));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed QVERIFY returns only from this helper, though QTest still records the failure; the file
// is flushed and closed when f goes out of scope, before any dialog reads it.
void WriteFile(const QTemporaryDir& dir, const QByteArray& bytes) {
  QFile f(dir.filePath(QStringLiteral("Type.ini")));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// An untidy file: blanks, a comment line, a "Type" line in two parts and a trailing key.
const QByteArray kOriginal = " Type = A , B\r\n# list\nType=C\nSelType = B\nOther=1";

}  // namespace

// QTest runs the private slots in order, and each _data slot feeds its rows to the test slot of
// the same name.
class ModuleTypeDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void layoutAndTabOrder();
  void enterStoresTheListWithTheSelection();
  void closingWithoutOkLeavesTheFileByteForByte_data();
  void closingWithoutOkLeavesTheFileByteForByte();
  void missingFileShowsItsMessageWithoutIcon();
  void moduleTypeCommandOpensTheDialogOnTheNextTurn();

 private:
  // Shows the dialog on the file as it is and waits until it is active.
  bool Open(ui::ModuleTypeDialog& dialog) {
    dialog.InitDialog();
    dialog.open();
    return QTest::qWaitForWindowActive(&dialog, kEventTimeoutMs);
  }
};

void ModuleTypeDialogTest::layoutAndTabOrder() {
  QTemporaryDir dir;
  WriteFile(dir, kOriginal);
  ui::ModuleTypeDialog dialog(nullptr, Folder(dir));
  // Expected places are in dialog units and converted through the dialog's font, so the checks
  // follow whatever font the offscreen platform gives.
  const ui::DialogUnits u = ui::DialogUnitsOf(dialog.font());
  QCOMPARE(dialog.windowTitle(), QStringLiteral("模块类型"));
  QCOMPARE(dialog.size(), QSize(u.X(187), u.Y(100)));
  // Equal minimum and maximum sizes mean the user cannot resize the dialog.
  QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

  auto* ok = qobject_cast<QPushButton*>(dialog.control(res::IDOK));
  auto* cancel = qobject_cast<QPushButton*>(dialog.control(res::IDCANCEL));
  auto* list = qobject_cast<QComboBox*>(dialog.control(res::IDC_TYPE_LIST));
  QVERIFY(ok && cancel && list);
  QCOMPARE(ok->text(), QStringLiteral("确定"));
  QVERIFY(ok->isDefault());
  QCOMPARE(ok->geometry(), u.Rect(29, 64, 50, 14));
  QCOMPARE(cancel->text(), QStringLiteral("取消"));
  QVERIFY(!cancel->isDefault());
  QCOMPARE(cancel->geometry(), u.Rect(107, 64, 50, 14));
  QCOMPARE(list->pos(), QPoint(u.X(83), u.Y(27)));
  QCOMPARE(list->width(), u.X(74));
  QVERIFY(!list->isEditable());
  const QList<QLabel*> labels = dialog.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  QCOMPARE(labels.size(), 1);
  QCOMPARE(labels[0]->text(), QStringLiteral("模块类型："));
  QCOMPARE(labels[0]->geometry(), u.Rect(29, 29, 41, 8));

  QVERIFY(Open(dialog));
  // From kOriginal: A and B come from the first Type line and C from the second, and the SelType
  // line selects B.
  QCOMPARE(list->count(), 3);
  QCOMPARE(list->currentText(), QStringLiteral("B"));
  QCOMPARE(dialog.focusWidget(), ok);
  // Tab moves from OK to Cancel to the list, then wraps back to OK.
  QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
  QCOMPARE(dialog.focusWidget(), cancel);
  QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
  QCOMPARE(dialog.focusWidget(), list);
  QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
  QCOMPARE(dialog.focusWidget(), ok);
  dialog.reject();
  QCOMPARE(ReadFile(dir), kOriginal);
}

void ModuleTypeDialogTest::enterStoresTheListWithTheSelection() {
  QTemporaryDir dir;
  WriteFile(dir, kOriginal);
  ui::ModuleTypeDialog dialog(nullptr, Folder(dir));
  QVERIFY(Open(dialog));
  qobject_cast<QComboBox*>(dialog.control(res::IDC_TYPE_LIST))->setCurrentIndex(2);
  // Return reaches the focused default button, OK.
  QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
  // The dialog may hide on a later turn of the event loop, so this polls.
  QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kEventTimeoutMs);
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  // The stored form is rewritten: one Type line, a SelType naming index 2 ("C"), CRLF endings. The
  // comment line and the Other key are gone.
  QCOMPARE(ReadFile(dir), QByteArray("Type=A,B,C\r\nSelType=C\r\n"));

  // The next opening reads what this one stored.
  ui::ModuleTypeDialog again(nullptr, Folder(dir));
  QVERIFY(Open(again));
  QCOMPARE(qobject_cast<QComboBox*>(again.control(res::IDC_TYPE_LIST))->currentText(), QStringLiteral("C"));
  again.reject();
}

void ModuleTypeDialogTest::closingWithoutOkLeavesTheFileByteForByte_data() {
  QTest::addColumn<int>("how");
  QTest::newRow("escape") << 0;
  QTest::newRow("cancel button") << 1;
  QTest::newRow("close box") << 2;
}

void ModuleTypeDialogTest::closingWithoutOkLeavesTheFileByteForByte() {
  QFETCH(int, how);
  QTemporaryDir dir;
  WriteFile(dir, kOriginal);
  ui::ModuleTypeDialog dialog(nullptr, Folder(dir));
  QVERIFY(Open(dialog));
  // Choosing another entry first shows that an unsaved change never reaches the file.
  qobject_cast<QComboBox*>(dialog.control(res::IDC_TYPE_LIST))->setCurrentIndex(0);
  if (how == 0) QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
  if (how == 1) QTest::mouseClick(dialog.control(res::IDCANCEL), Qt::LeftButton);
  if (how == 2) dialog.close();
  QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kEventTimeoutMs);
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
  QCOMPARE(ReadFile(dir), kOriginal);
}

void ModuleTypeDialogTest::missingFileShowsItsMessageWithoutIcon() {
  QTemporaryDir dir;
  QCoreApplication::setApplicationName(QStringLiteral("Tesmar"));
  SeenBox box;
  // Starting from Warning means the NoIcon comparison below can only pass if the box reported its
  // own icon.
  box.icon = QMessageBox::Warning;
  // This is set up before InitDialog, which shows the box while it runs; box.seen is checked
  // straight after, with no wait.
  CloseNextMessageBox(box);
  ui::ModuleTypeDialog dialog(nullptr, Folder(dir));
  dialog.InitDialog();
  QVERIFY(box.seen);
  QCOMPARE(box.text, QStringLiteral("无法打开配置文件！"));
  QCOMPARE(box.title, QStringLiteral("Tesmar"));
  QCOMPARE(box.icon, QMessageBox::NoIcon);
  QCOMPARE(qobject_cast<QComboBox*>(dialog.control(res::IDC_TYPE_LIST))->count(), 0);
  // Reporting the missing file does not create it.
  QCOMPARE(ReadFile(dir), QByteArray("<missing>"));
}

void ModuleTypeDialogTest::moduleTypeCommandOpensTheDialogOnTheNextTurn() {
  ui::MainWindow w;
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w, kEventTimeoutMs));
  QAction* command = FindMenuCommand(w.menuBar(), res::ID_MODULE_TYPE);
  QVERIFY(command);

  // Escape in the dialog closes it (the main window discards Escape only for itself). A
  // message about a missing type list beside the test program is acknowledged first.
  int escapes = 0;
  QTimer poll;
  // Every 10 ms this accepts any message box. Once the dialog is the active window, it sends
  // Escape to it exactly once, and the escapes guard stops any repeat.
  connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) box->accept();
    auto* dialog = qobject_cast<ui::ModuleTypeDialog*>(modal);
    if (!dialog || !dialog->isActiveWindow() || escapes > 0) return;
    ++escapes;
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
  });
  poll.start(10);
  command->trigger();
  // trigger() returns before the dialog exists, so the dialog opens on a later turn of the event
  // loop.
  QCOMPARE(escapes, 0);  // not opened inside the menu's own handling
  QTRY_COMPARE_WITH_TIMEOUT(escapes, 1, kEventTimeoutMs);
  QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kEventTimeoutMs);
  // Escape closed only the dialog, and the main window stays shown.
  QVERIFY(w.isVisible());
}

QTEST_MAIN(ModuleTypeDialogTest)
#include "module_type_dialog_test.moc"
