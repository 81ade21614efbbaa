// The production window of the Qt face over the real logic and station, end to end: simulated
// modules on pseudo-terminals in jigs whose units are swapped (SIGUSR2), one unit that refuses its
// write and one with a blank serial number. The board's rows and counts, the failure's sound, the
// journal's rows, the main window's own buttons while the station owns the ports, Stop finishing
// the unit in hand, and the window in both languages. The run with a passed and a failed row is
// grabbed for the manuals.
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/ProductionDlg.h"
#include "app/TesmarDlg.h"
#include "link/Journal.h"
#include "link/PortListLinux.h"
#include "link/PortWatchLinux.h"
#include "link/SystemPorts.h"
#include "main/Program.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "tests/support/Cjk.h"
#include "tests/support/FilesFolder.h"
#include "tests/support/SimProcess.h"
#include "tests/ui/QtTestHelpers.h"
#include "ui/Board.h"
#include "ui/MainWindow.h"
#include "ui/ProductionWindow.h"

namespace {

using text::Id;
using Tone = UiOps::BoardRow::Tone;

QString Q(const std::string& utf8) { return QString::fromUtf8(utf8); }
QString Text(Id id) { return QString::fromUtf8(text::T(id)); }

// The board's columns, as the window heads them.
enum Column { kPort, kState, kSerial, kProgrammed, kAlreadySet, kFailed };

// The settings that every unit gets: the simulated units' own line, another channel.
constexpr char kGolden[] =
    "ModuleBaud=9600\r\nModuleParity=None\r\nModuleSpeed=9600\r\nModuleChannelNumber=12\r\n"
    "ModuleCarrierFrequency=433.500\r\nModuleAddress=0\r\nModuleTxPower=20\r\n";

// The main window and its dialog over a folder of their own, whose ports are only the jigs
// published in it; the production window opens from the menu with a journal of the test's own.
struct Bench {
  FilesFolder files;
  std::string links = files.dir.path() + "ports";
  bool made = std::filesystem::create_directory(files.dir.path() + "tty");
  PortListLinux ports{PortSources{files.dir.path() + "tty", files.dir.path() + "no-dev", links, ""}};
  SystemClock clock;
  std::string journal = files.dir.path() + "journal.sqlite";
  ui::MainWindow w;
  std::unique_ptr<CTesmarDlg> dlg;
  std::vector<std::unique_ptr<SimProcess>> jigs;
  int sounds = 0;

  Bench() {
    files.PutStartingFiles();
    files.Put("golden.ini", kGolden);
    w.SetFilesDir(files.dir.path());
    DlgServices s;
    s.ui = &w.ui();
    s.dispatcher = &w.dispatcher();
    s.ports = &ports;
    s.clock = &clock;
    s.exeDir = files.dir.path();
    dlg = std::make_unique<CTesmarDlg>(s);
    program::RouteCommands(w, *dlg, [this] {
      ProductionServices p;
      p.main = dlg.get();
      p.station.ports = &ports;
      p.station.makeSerial = [](const PortEnumerator& runPorts) {
        return SystemSerialLibrary(runPorts);
      };
      p.station.makePortWatch = [this] {
        return std::make_unique<PortWatchLinux>(links, false);
      };
      p.station.clock = &clock;
      p.station.oneLoop = true;
      p.journal = journal;
      p.stationName = "bench-1";
      return p;
    });
    dlg->InitDialog();
    w.WatchPorts(std::make_unique<PortWatchLinux>(links, false));
    // The module fields from the settings file, as 文件 > 打开设置文件 gives them.
    static_cast<ui::QtUi&>(w.ui()).SetFileChooser(
        [this](UiOps::FileDialog, const std::string&) { return files.dir.path() + "golden.ini"; });
    dlg->OnOpenSettingsFile();
  }
  ~Bench() {
    // The production window's run ends before the main dialog's port and worker.
    w.ShutdownProduction();
    dlg->Shutdown();
  }

  // A jig with a simulated module, published as COMn in turn: its first unit's serial number,
  // then those that swaps bring.
  bool Jig(const std::string& name, const std::vector<std::string>& serials,
           const std::vector<std::string>& more = {}, const std::string& log = {}) {
    const std::vector<std::string> options = SimProcess::JigOptions(serials, more);
    auto sim = std::make_unique<SimProcess>();
    if (!log.empty()) sim->LogTo(log);
    const bool started = sim->Start(SimProcess::BesideThisProgram("tesmar-simmodule"),
                                    files.dir.path() + "T1.ini", links, name, options);
    jigs.push_back(std::move(sim));
    return started;
  }

  // 生产 > 生产工位, as the user chooses it.
  ui::ProductionWindow* Open() {
    QAction* item = FindMenuCommand(w.menuBar(), res::ID_PRODUCTION);
    if (item == nullptr) return nullptr;
    item->trigger();
    if (!QTest::qWaitFor([this] { return w.production() != nullptr; }, kEventTimeoutMs))
      return nullptr;
    w.production()->qtUi().SetSoundPlayer([this](UiOps::Sound) { ++sounds; });
    return w.production();
  }
  ui::ProductionWindow* P() { return w.production(); }
  ui::Board* Board() { return qobject_cast<ui::Board*>(P()->control(res::IDC_PROD_BOARD)); }
  QListWidget* PortList() { return qobject_cast<QListWidget*>(P()->control(res::IDC_PROD_PORT_LIST)); }

  // Ticks the ports of the list as the user does, with the keyboard.
  void Tick(const QStringList& names) {
    QListWidget* list = PortList();
    list->setFocus();
    for (int i = 0; i < list->count(); ++i) {
      if (!names.contains(list->item(i)->text().section(QLatin1Char(':'), 0, 0))) continue;
      list->setCurrentRow(i);
      QTest::keyClick(list, Qt::Key_Space);
    }
  }
  void Click(int id) {
    QTest::mouseClick(qobject_cast<QAbstractButton*>(P()->control(id)), Qt::LeftButton);
  }

  // The board's row of a port, -1 when it has none.
  int Row(const QString& port) {
    for (int r = 0; r < Board()->rowCount(); ++r)
      if (Board()->item(r, kPort) && Board()->item(r, kPort)->text() == port) return r;
    return -1;
  }
  QString Cell(const QString& port, Column c) {
    const int r = Row(port);
    return r < 0 || !Board()->item(r, c) ? QString() : Board()->item(r, c)->text();
  }
  bool Shows(const QString& port, Tone tone, const QString& serial) {
    const int r = Row(port);
    return r >= 0 && Board()->ToneOf(r) == tone && Cell(port, kSerial).contains(serial);
  }

  // Which of the main window's own exchanges are enabled: 打开, both 读取 and 写入.
  std::vector<bool> MainButtons() {
    std::vector<bool> enabled;
    for (int id : {res::IDC_OPEN, res::IDC_READ_INFO, res::IDC_READ_SETTINGS, res::IDC_WRITE})
      enabled.push_back(w.control(id)->isEnabled());
    return enabled;
  }

  std::vector<journal::Entry> JournalRows() {
    std::string error;
    std::unique_ptr<journal::Journal> j = journal::OpenJournalToRead(journal, error);
    std::vector<journal::Entry> rows;
    if (j) j->List(journal::Filter{}, rows, error);
    return rows;
  }
};

std::string FileText(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// Where the screenshots for the manuals go.
std::string Artifacts() {
  QDir().mkpath(QStringLiteral(TESMAR_TEST_ARTIFACTS));
  return TESMAR_TEST_ARTIFACTS;
}

}  // namespace

class ProductionWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { text::SetCurrent(text::Lang::Zh); }
  void unitsSwappedInJigsOnTwoPorts_data();
  void unitsSwappedInJigsOnTwoPorts();
  void stopFinishesTheUnitInHand();
  void closingWhileRunningClosesOnceTheRunHasEnded();
  void closingTheMainWindowEndsTheRun();
  void theBoardTakesTheRoomOfALargerWindow();
  void enterStartsFromItsGroupAndCloseCloses();
};

void ProductionWindowTest::unitsSwappedInJigsOnTwoPorts_data() {
  QTest::addColumn<int>("lang");
  QTest::addColumn<QString>("shot");
  QTest::newRow("zh") << int(text::Lang::Zh) << QStringLiteral("production-zh.png");
  QTest::newRow("en") << int(text::Lang::En) << QStringLiteral("production-en.png");
}

// Two jigs: on COM1 a unit that is programmed, then (swapped) one that refuses its write; on COM2
// a unit with a blank serial number. Each row and count on the board, one sound for the failure,
// and every unit's row in the journal.
void ProductionWindowTest::unitsSwappedInJigsOnTwoPorts() {
  QFETCH(int, lang);
  QFETCH(QString, shot);
  text::SetCurrent(static_cast<text::Lang>(lang));
  Bench bench;
  QVERIFY(bench.Jig("jig1", {"SN1", "SN2"}, {"--refuse-writes-of", "SN2"}));
  QVERIFY(bench.Jig("jig2", {"000000000000"}));
  bench.w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&bench.w, kEventTimeoutMs));

  ui::ProductionWindow* p = bench.Open();
  QVERIFY(p);
  QVERIFY(QTest::qWaitForWindowExposed(p, kEventTimeoutMs));
  QCOMPARE(p->parentWidget(), &bench.w);  // owned by the main window
  QVERIFY(!p->isModal());
  // The menu again raises the same window.
  FindMenuCommand(bench.w.menuBar(), res::ID_PRODUCTION)->trigger();
  QTest::qWait(0);
  QTRY_COMPARE_WITH_TIMEOUT(bench.P(), p, kEventTimeoutMs);

  // Its texts in the language of the program.
  const QString board = Text(Id::ProdHeadPort) + Text(Id::ProdHeadState) + Text(Id::ProdHeadSerial);
  std::string shown = p->windowTitle().toStdString() + board.toStdString();
  for (int id : {res::IDC_PROD_START, res::IDC_PROD_STOP, res::IDC_PROD_REFUSE})
    shown += p->qtUi().GetText(id);
  shown += p->qtUi().EntryText(res::IDC_PROD_SOURCE, 0) + p->qtUi().EntryText(res::IDC_PROD_PORTS_MODE, 0);
  QVERIFY2(HasCjk(shown) == (lang == int(text::Lang::Zh)), shown.c_str());
  QCOMPARE(bench.Board()->horizontalHeaderItem(kPort)->text(), Text(Id::ProdHeadPort));
  QCOMPARE(bench.Board()->horizontalHeaderItem(kFailed)->text(), Text(Id::ProdHeadFailed));

  QTRY_COMPARE_WITH_TIMEOUT(bench.PortList()->count(), 2, kEventTimeoutMs);
  bench.Tick({"COM1", "COM2"});
  const std::vector<bool> before = bench.MainButtons();
  QVERIFY(before[0]);  // 打开
  bench.Click(res::IDC_PROD_START);
  QVERIFY(p->dlg().running());
  QCOMPARE(bench.MainButtons(), std::vector<bool>(4, false));  // the station owns the ports
  QVERIFY(!p->control(res::IDC_PROD_START)->isEnabled());

  QTRY_VERIFY_WITH_TIMEOUT(bench.Shows("COM1", Tone::Pass, "SN1"), kEventTimeoutMs);
  QTRY_VERIFY_WITH_TIMEOUT(bench.Shows("COM2", Tone::Pass, ""), kEventTimeoutMs);
  QCOMPARE(bench.Cell("COM1", kState), Text(Id::ProdPass));
  QCOMPARE(bench.Cell("COM2", kSerial), Text(Id::ProdBlankSerial));
  QCOMPARE(bench.sounds, 0);

  bench.jigs[0]->Swap();
  QTRY_VERIFY_WITH_TIMEOUT(bench.Shows("COM1", Tone::Fail, "SN2"), kEventTimeoutMs);
  QCOMPARE(bench.Cell("COM1", kState), Text(Id::ProdFailed));
  QCOMPARE(bench.Cell("COM1", kProgrammed), QStringLiteral("1"));
  QCOMPARE(bench.Cell("COM1", kFailed), QStringLiteral("1"));
  QCOMPARE(bench.Cell("COM2", kProgrammed), QStringLiteral("1"));
  QCOMPARE(bench.Cell("COM2", kFailed), QStringLiteral("0"));
  // The record's own report (its sound, the totals, the last records) may follow the board's.
  QTRY_COMPARE_WITH_TIMEOUT(bench.sounds, 1, kEventTimeoutMs);
  // The counts as the totals' text words them; the units an hour are left to the clock.
  const QStringList totals =
      Q(text::F(Id::ProdTotals, {text::T(Id::ProdRunning), "2", "0", "1", "\x01"})).split(QChar(1));
  QTRY_VERIFY_WITH_TIMEOUT(Q(p->qtUi().GetText(res::IDC_PROD_TOTALS)).startsWith(totals[0]),
                           kEventTimeoutMs);
  QVERIFY(Q(p->qtUi().GetText(res::IDC_PROD_TOTALS)).endsWith(totals[1]));
  const QString records = Q(p->qtUi().GetText(res::IDC_PROD_RECORDS));
  QVERIFY2(records.contains(QStringLiteral("SN1")) && records.contains(QStringLiteral("SN2")),
           qPrintable(records));

  // The manuals' picture: a passed and a failed row.
  p->resize(p->minimumSize());
  QVERIFY(p->grab().save(Q(Artifacts()) + QLatin1Char('/') + shot));

  // Every unit is in the journal, stored before it was shown.
  QTRY_COMPARE_WITH_TIMEOUT(bench.JournalRows().size(), size_t(3), kEventTimeoutMs);
  const std::vector<journal::Entry> rows = bench.JournalRows();
  std::map<std::string, std::string> results;
  for (const journal::Entry& e : rows) {
    results[e.serial] = e.result;
    QCOMPARE(QString::fromStdString(e.station), QStringLiteral("bench-1"));
  }
  QCOMPARE(results["SN1"], std::string("programmed"));
  QCOMPARE(results["SN2"], std::string("failed"));
  QCOMPARE(results["000000000000"], std::string("programmed"));

  bench.Click(res::IDC_PROD_STOP);
  QTRY_VERIFY_WITH_TIMEOUT(!p->dlg().running(), kEventTimeoutMs);
  QCOMPARE(bench.MainButtons(), before);
  QVERIFY(p->control(res::IDC_PROD_START)->isEnabled());
}

// Stop while a slow unit's write is on the line: that unit is finished, passed and journaled,
// and then the run ends and the main window has its ports again.
void ProductionWindowTest::stopFinishesTheUnitInHand() {
  Bench bench;
  const std::string log = bench.files.dir.path() + "jig.log";
  QVERIFY(bench.Jig("slow", {"SN7"}, {"--delay", "400", "--log"}, log));
  ui::ProductionWindow* p = bench.Open();
  QVERIFY(p);
  QTRY_COMPARE_WITH_TIMEOUT(bench.PortList()->count(), 1, kEventTimeoutMs);
  bench.Tick({"COM1"});
  bench.Click(res::IDC_PROD_START);
  QVERIFY(p->dlg().running());
  // The write request (header AA 55, code 02) has reached the unit.
  QTRY_VERIFY_WITH_TIMEOUT(FileText(log).find("<- AA 55 02") != std::string::npos, kEventTimeoutMs);
  bench.Click(res::IDC_PROD_STOP);
  QTRY_VERIFY_WITH_TIMEOUT(!p->dlg().running(), kEventTimeoutMs);
  const std::vector<journal::Entry> rows = bench.JournalRows();
  QCOMPARE(rows.size(), size_t(1));
  QCOMPARE(rows[0].serial, std::string("SN7"));
  QCOMPARE(rows[0].result, std::string("programmed"));
  QCOMPARE(bench.Cell("COM1", kProgrammed), QStringLiteral("1"));
  QVERIFY(bench.w.control(res::IDC_OPEN)->isEnabled());
}

// The close box while a run goes on stops it; the window closes once the run has ended and the
// main window has its ports again; Ctrl+P then opens a new one. A jig plugged while the window is
// open joins its list of ports.
void ProductionWindowTest::closingWhileRunningClosesOnceTheRunHasEnded() {
  Bench bench;
  bench.w.show();
  QVERIFY(QTest::qWaitForWindowActive(&bench.w, kEventTimeoutMs));
  QPointer<ui::ProductionWindow> p = bench.Open();
  QVERIFY(p);
  QCOMPARE(bench.PortList()->count(), 0);
  QVERIFY(bench.Jig("jig", {"SN9"}));
  QTRY_COMPARE_WITH_TIMEOUT(bench.PortList()->count(), 1, kEventTimeoutMs);
  bench.Tick({"COM1"});
  bench.Click(res::IDC_PROD_START);
  QTRY_VERIFY_WITH_TIMEOUT(bench.Shows("COM1", Tone::Pass, "SN9"), kEventTimeoutMs);
  QVERIFY(p->dlg().running());
  p->close();
  QTRY_VERIFY_WITH_TIMEOUT(p.isNull(), kEventTimeoutMs);
  QCOMPARE(bench.w.production(), nullptr);
  QVERIFY(bench.w.control(res::IDC_OPEN)->isEnabled());
  QCOMPARE(bench.JournalRows().size(), size_t(1));

  bench.w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&bench.w, kEventTimeoutMs));
  QTest::keyClick(bench.w.control(res::IDC_PORT), Qt::Key_P, Qt::ControlModifier);
  QTRY_VERIFY_WITH_TIMEOUT(bench.w.production() != nullptr, kEventTimeoutMs);
}

// Closing the main window during a run: the production window's run ends and the window goes
// before the main dialog's end; the unit in the jig keeps its record.
void ProductionWindowTest::closingTheMainWindowEndsTheRun() {
  Bench bench;
  QVERIFY(bench.Jig("jig", {"SN5"}));
  bench.w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&bench.w, kEventTimeoutMs));
  QPointer<ui::ProductionWindow> p = bench.Open();
  QVERIFY(p);
  QTRY_COMPARE_WITH_TIMEOUT(bench.PortList()->count(), 1, kEventTimeoutMs);
  bench.Tick({"COM1"});
  bench.Click(res::IDC_PROD_START);
  QTRY_VERIFY_WITH_TIMEOUT(bench.Shows("COM1", Tone::Pass, "SN5"), kEventTimeoutMs);
  bench.w.close();
  QVERIFY(p.isNull());
  QCOMPARE(bench.JournalRows().size(), size_t(1));
}

// A larger window gives its room to the board; what lies below it moves down and widens with it,
// what lies above stays. Escape closes nothing.
void ProductionWindowTest::theBoardTakesTheRoomOfALargerWindow() {
  Bench bench;
  ui::ProductionWindow* p = bench.Open();
  QVERIFY(p);
  p->show();
  QVERIFY(QTest::qWaitForWindowExposed(p, kEventTimeoutMs));
  QCOMPARE(p->size(), p->minimumSize());
  const auto place = [p](int id) { return p->control(id)->geometry(); };
  const QRect board = place(res::IDC_PROD_BOARD), records = place(res::IDC_PROD_RECORDS);
  const QRect start = place(res::IDC_PROD_START), source = place(res::IDC_PROD_SOURCE);
  p->resize(p->size() + QSize(200, 120));
  QTRY_COMPARE_WITH_TIMEOUT(place(res::IDC_PROD_BOARD).size(), board.size() + QSize(200, 120),
                            kEventTimeoutMs);
  QCOMPARE(place(res::IDC_PROD_BOARD).topLeft(), board.topLeft());
  QCOMPARE(place(res::IDC_PROD_RECORDS), records.translated(0, 120).adjusted(0, 0, 200, 0));
  QCOMPARE(place(res::IDC_PROD_START), start);
  QCOMPARE(place(res::IDC_PROD_SOURCE), source);

  p->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(p, kEventTimeoutMs));
  QTest::keyClick(p, Qt::Key_Escape);
  QVERIFY(p->isVisible());
  QCOMPARE(bench.w.production(), p);
}

// Enter presses 开始 from the settings, the ports and the run's own controls, and nothing from
// the records; the 关闭 button closes the window when no run goes on.
void ProductionWindowTest::enterStartsFromItsGroupAndCloseCloses() {
  Bench bench;
  QPointer<ui::ProductionWindow> p = bench.Open();
  QVERIFY(p);
  p->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(p, kEventTimeoutMs));
  SeenBox box;
  p->control(res::IDC_PROD_RECORDS)->setFocus();
  CloseNextMessageBox(box);
  QTest::keyClick(p->control(res::IDC_PROD_RECORDS), Qt::Key_Return);
  QTest::qWait(50);
  QVERIFY(!box.seen);
  // From the check box: 开始, which finds no port chosen.
  p->control(res::IDC_PROD_REFUSE)->setFocus();
  CloseNextMessageBox(box);
  QTest::keyClick(p->control(res::IDC_PROD_REFUSE), Qt::Key_Return);
  QTRY_VERIFY_WITH_TIMEOUT(box.seen, kEventTimeoutMs);
  QCOMPARE(box.text, Text(Id::ProdNoPortChosen));
  QVERIFY(!p->dlg().running());

  bench.Click(res::IDCANCEL);
  QTRY_VERIFY_WITH_TIMEOUT(p.isNull(), kEventTimeoutMs);
  QCOMPARE(bench.w.production(), nullptr);
}

QTEST_MAIN(ProductionWindowTest)
#include "production_window_test.moc"
