// The Qt window over the real dialog: its port list follows simulated modules that are
// published and unplugged in the ports' folder, with no "刷新"; a settings file's round trip
// through 文件 > 打开设置文件 and 设置文件另存为 (the file dialog answered through the face's seam),
// a refused value marked, and the menu items' keys.
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/TesmarDlg.h"
#include "link/PortListLinux.h"
#include "link/PortWatchLinux.h"
#include "main/Program.h"
#include "res/Resource.h"
#include "tests/support/FilesFolder.h"
#include "tests/support/SimProcess.h"
#include "tests/ui/QtTestHelpers.h"
#include "ui/MainWindow.h"

namespace {

// The main window and the dialog over it, on a folder of their own, listing only the ports
// published in that folder's "ports".
struct Window {
  FilesFolder files;
  std::string links = files.dir.path() + "ports";
  // An empty tty class: the machine's own ports stay out, and the list reads as read.
  bool made = std::filesystem::create_directory(files.dir.path() + "tty");
  PortListLinux ports{PortSources{files.dir.path() + "tty", files.dir.path() + "no-dev", links, ""}};
  ui::MainWindow w;
  std::unique_ptr<CTesmarDlg> dlg;
  std::vector<std::pair<UiOps::FileDialog, std::string>> dialogs;  // the dialogs asked for
  std::vector<std::string> answers;                                // what they answer, in turn

  Window() {
    files.PutStartingFiles();
    w.SetFilesDir(files.dir.path());
    static_cast<ui::QtUi&>(w.ui()).SetFileChooser(
        [this](UiOps::FileDialog kind, const std::string& start) {
          dialogs.push_back({kind, start});
          if (answers.empty()) return std::string();
          const std::string path = answers.front();
          answers.erase(answers.begin());
          return path;
        });
    DlgServices s;
    s.ui = &w.ui();
    s.dispatcher = &w.dispatcher();
    s.ports = &ports;
    s.exeDir = files.dir.path();
    dlg = std::make_unique<CTesmarDlg>(s);
    program::RouteCommands(w, *dlg);
    dlg->InitDialog();
    w.WatchPorts(std::make_unique<PortWatchLinux>(links, false));
  }
  QComboBox* PortList() { return qobject_cast<QComboBox*>(w.control(res::IDC_PORT)); }
  // The ports' names, before the devices that their entries show.
  QStringList Entries() {
    QStringList entries;
    for (int i = 0; i < PortList()->count(); ++i)
      entries << PortList()->itemText(i).section(QLatin1Char(':'), 0, 0);
    return entries;
  }
  QString Selected() { return PortList()->currentText().section(QLatin1Char(':'), 0, 0); }
  QString Field(int id) {
    if (auto* edit = qobject_cast<QLineEdit*>(w.control(id))) return edit->text();
    return qobject_cast<QComboBox*>(w.control(id))->currentText();
  }
  bool Marked(int id) { return w.control(id)->property("refused").toBool(); }
};

}  // namespace

class WindowPortsFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void portListFollowsModulesPublishedAndUnplugged();
  void settingsFileRoundTripWithARefusedValueMarked();
  void menuKeysOpenTheFileDialogs();
};

void WindowPortsFilesTest::portListFollowsModulesPublishedAndUnplugged() {
  Window win;
  win.w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&win.w, kEventTimeoutMs));
  QCOMPARE(win.Entries(), QStringList());
  const std::string program = SimProcess::BesideThisProgram("tesmar-simmodule");
  const std::string profile = win.files.dir.path() + "T1.ini";
  SimProcess first, second;
  QVERIFY(first.Start(program, profile, win.links, "jig"));  // the folder comes with it
  QTRY_COMPARE_WITH_TIMEOUT(win.Entries(), QStringList{"COM1"}, kEventTimeoutMs);
  QCOMPARE(win.Selected(), QStringLiteral("COM1"));  // just plugged in
  // The entry shows the device, as its tool tip does.
  const QString tip = win.PortList()->itemData(0, Qt::ToolTipRole).toString();
  QVERIFY(!tip.isEmpty());
  QCOMPARE(win.PortList()->itemText(0), QStringLiteral("COM1: ") + tip);
  QVERIFY(second.Start(program, profile, win.links, "jig2"));
  QTRY_COMPARE_WITH_TIMEOUT(win.Entries(), (QStringList{"COM1", "COM2"}), kEventTimeoutMs);
  QCOMPARE(win.Selected(), QStringLiteral("COM2"));

  win.PortList()->setCurrentIndex(0);
  second.Unplug();
  QTRY_COMPARE_WITH_TIMEOUT(win.Entries(), QStringList{"COM1"}, kEventTimeoutMs);
  QCOMPARE(win.Selected(), QStringLiteral("COM1"));  // it stayed
  first.Unplug();
  QTRY_COMPARE_WITH_TIMEOUT(win.Entries(), QStringList(), kEventTimeoutMs);
}

void WindowPortsFilesTest::settingsFileRoundTripWithARefusedValueMarked() {
  Window win;
  const std::string golden = win.files.dir.path() + "golden.ini";
  win.files.Put("golden.ini", "ModuleBaud=4800\r\nModuleParity=Odd\r\nModuleSpeed=1200\r\n"
                              "ModuleChannelNumber=21\r\nModuleCarrierFrequency=435.25\r\n"
                              "ModuleAddress=3\r\nModuleTxPower=17\r\n");
  win.answers = {golden};
  win.dlg->OnOpenSettingsFile();
  QCOMPARE(win.Field(res::IDC_MODULE_BAUD), QStringLiteral("4800"));
  QCOMPARE(win.Field(res::IDC_MODULE_PARITY), QStringLiteral("Odd"));
  QCOMPARE(win.Field(res::IDC_AIR_RATE), QStringLiteral("1200"));
  QCOMPARE(win.Field(res::IDC_CHANNEL), QStringLiteral("21"));
  QCOMPARE(win.Field(res::IDC_FREQ), QStringLiteral("435.250"));
  QCOMPARE(win.Field(res::IDC_ADDRESS), QStringLiteral("3"));
  QCOMPARE(win.Field(res::IDC_POWER), QStringLiteral("17"));
  QCOMPARE(win.w.windowTitle(), QStringLiteral("golden.ini - ORV-Tesmar"));

  win.answers = {win.files.dir.path() + "copy.ini"};
  win.dlg->OnSaveSettingsFile();
  QCOMPARE(win.dialogs.back(), std::make_pair(UiOps::FileDialog::SaveSettings, golden));
  QCOMPARE(win.files.Get("copy.ini"),
           std::string("ModuleBaud=4800\r\nModuleParity=Odd\r\nModuleSpeed=1200\r\n"
                       "ModuleChannelNumber=21\r\nModuleCarrierFrequency=435.250\r\n"
                       "ModuleAddress=3\r\nModuleTxPower=17\r\n"));

  // A channel that no module takes: shown, marked, and a box says so.
  win.files.Put("bad.ini", "ModuleChannelNumber=256\r\n");
  win.answers = {win.files.dir.path() + "bad.ini"};
  SeenBox box;
  CloseNextMessageBox(box);
  win.dlg->OnOpenSettingsFile();
  QCOMPARE(win.Field(res::IDC_CHANNEL), QStringLiteral("256"));
  QVERIFY(win.Marked(res::IDC_CHANNEL));
  QVERIFY(!win.Marked(res::IDC_ADDRESS));
  QVERIFY(box.seen);
  QCOMPARE(box.text, QString::fromUtf8(text::T(text::Id::SettingsFileRefused)));
}

void WindowPortsFilesTest::menuKeysOpenTheFileDialogs() {
  Window win;
  win.w.SetHandler(res::ID_OPEN_SETTINGS_FILE, [&win] { win.dialogs.push_back({}); });
  win.w.SetHandler(res::ID_SAVE_SETTINGS_FILE, [&win] { win.dialogs.push_back({}); win.dialogs.push_back({}); });
  win.w.show();
  QVERIFY(QTest::qWaitForWindowActive(&win.w, kEventTimeoutMs));
  QTest::keyClick(win.w.control(res::IDC_FREQ), Qt::Key_O, Qt::ControlModifier);
  QTRY_COMPARE_WITH_TIMEOUT(win.dialogs.size(), size_t(1), kEventTimeoutMs);
  QTest::keyClick(win.w.control(res::IDC_PORT), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  QTRY_COMPARE_WITH_TIMEOUT(win.dialogs.size(), size_t(3), kEventTimeoutMs);
}

QTEST_MAIN(WindowPortsFilesTest)
#include "window_ports_files_test.moc"
