// The production window's logic over in-memory controls, with the main window beside it: what it
// refuses before a run, and whole runs in real time against simulated modules on
// pseudo-terminals, units swapped in their jigs: the board's rows, tones and counts, the sound of
// a failure, the last records and the totals, Stop and closing the window, the main window's own
// port given up and its buttons locked while the station runs, and the journal's rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ProductionDlg.h"
#include "app/TesmarDlg.h"
#include "link/Clock.h"
#include "link/EventLoop.h"
#include "link/Journal.h"
#include "link/SystemPorts.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/support/CliDoubles.h"
#include "tests/support/FakeUi.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace {

using text::Id;
using Tone = UiOps::BoardRow::Tone;
using Strings = std::vector<std::string>;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The main window's own port: its buttons and line drop-downs.
const int kMainPortControls[] = {res::IDC_OPEN,  res::IDC_READ_INFO, res::IDC_READ_SETTINGS,
                                 res::IDC_WRITE, res::IDC_PORT,      res::IDC_BAUD,
                                 res::IDC_DATABITS, res::IDC_PARITY, res::IDC_STOPBITS};

// Public, so that the cases of a table can set it up.
class Production : public ::testing::Test {
 public:
  TempDir dir;
  Ports ports;  // COMn as the test adds them
  std::unique_ptr<SerialLibrary> mainSerial = SystemSerialLibrary(ports);
  SystemClock clock;
  FakeDispatcher dispatcher;
  FakeUi mainUi, ui;
  std::unique_ptr<CTesmarDlg> main;
  std::unique_ptr<CProductionDlg> production;
  std::map<int, std::unique_ptr<SimProcess>> jigs;
  std::string journal = dir.path() + "journal.sqlite";
  int closed = 0;  // how often the production window was closed

  void SetUp() override {
    text::SetCurrent(text::Lang::Zh);
    Put("Type.ini", "Type=T1\r\nSelType=T1\r\n");
    Put("T1.ini", ProfileText(0));
    Put("Company.ini", "");
  }
  void TearDown() override {
    production.reset();
    if (main) main->Shutdown();
  }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path() + name, std::ios::binary) << bytes;
  }

  // A jig on port COMn with a simulated module: its first unit's serial number, then those that
  // swaps bring in.
  void Jig(int port, const Strings& serials, const Strings& more = {}) {
    const std::string program = SimProcess::BesideThisProgram("tesmar-simmodule");
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "the simulated module is not built";
    if (!linktest::Pty().ok()) GTEST_SKIP() << "no pseudo-terminal can be had here";
    const std::vector<std::string> options = SimProcess::JigOptions(serials, more);
    const std::string links = dir.path() + "links";
    const std::string name = "jig" + std::to_string(port);
    auto sim = std::make_unique<SimProcess>();
    ASSERT_TRUE(sim->Start(program, dir.path() + "T1.ini", links, name, options));
    jigs[port] = std::move(sim);
    ports.Add(port, links + "/" + name);
  }

  // The main window, and the production window beside it.
  void Open() {
    mainUi.SetSorted(res::IDC_DATABITS);
    mainUi.SetText(res::IDC_OPEN, "打开 (&O)");
    DlgServices s;
    s.ui = &mainUi;
    s.dispatcher = &dispatcher;
    s.serial = mainSerial.get();
    s.ports = &ports;
    s.clock = &clock;
    s.exeDir = dir.path();
    main = std::make_unique<CTesmarDlg>(s);
    main->InitDialog();

    ProductionServices p;
    p.ui = &ui;
    p.dispatcher = &dispatcher;
    p.main = main.get();
    p.station.ports = &ports;
    p.station.makeSerial = [](const PortEnumerator& runPorts) {
      return SystemSerialLibrary(runPorts);
    };
    p.station.clock = &clock;
    p.station.oneLoop = modlink::EventLoop::Supported();
    p.journal = journal;
    p.stationName = "bench-1";
    p.closeWindow = [this] { ++closed; };
    production = std::make_unique<CProductionDlg>(p);
    production->InitDialog();
  }

  // The main window's module fields: the simulated module's starting settings, but the channel.
  void Fields(const std::string& channel) {
    mainUi.SelectEntryByText(res::IDC_MODULE_BAUD, "9600");
    mainUi.SelectEntryByText(res::IDC_MODULE_PARITY, "None");
    mainUi.SelectEntryByText(res::IDC_AIR_RATE, "9600");
    mainUi.SelectEntryByText(res::IDC_POWER, "20");
    mainUi.SetText(res::IDC_ADDRESS, "0");
    mainUi.SetText(res::IDC_FREQ, "433.500");
    mainUi.SetText(res::IDC_CHANNEL, channel);
  }

  void Choose(const std::string& port) {
    const Strings entries = ui.entries(res::IDC_PROD_PORT_LIST);
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].rfind(port, 0) == 0) ui.ChooseEntry(res::IDC_PROD_PORT_LIST, static_cast<int>(i), true);
  }

  void FromFile(const std::string& path) {
    ui.SelectIndex(res::IDC_PROD_SOURCE, 1);
    production->OnCommand(res::IDC_PROD_SOURCE);
    if (path.empty()) return;
    ui.chosenFiles.push_back(path);
    production->OnCommand(res::IDC_PROD_BROWSE);
  }

  // Applies what the station told until pred holds; false after a minute (a hang, not a speed).
  bool Until(const std::function<bool()>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
      dispatcher.Pump();
      if (pred()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // The board's row of a port; an empty row when it has none.
  UiOps::BoardRow Row(const std::string& port) {
    for (const UiOps::BoardRow& r : ui.control(res::IDC_PROD_BOARD).rows)
      if (!r.cells.empty() && r.cells[0] == port) return r;
    return {};
  }
  std::string State(const std::string& port) {
    const UiOps::BoardRow r = Row(port);
    return r.cells.size() > 1 ? r.cells[1] : std::string();
  }
  // Serial number, programmed, already set, failed.
  Strings Cells(const std::string& port) {
    const UiOps::BoardRow r = Row(port);
    return r.cells.size() == 6 ? Strings(r.cells.begin() + 2, r.cells.end()) : Strings{};
  }

  bool MainPortControlsEnabled(bool enabled) {
    for (int id : kMainPortControls)
      if (mainUi.control(id).enabled != enabled) return false;
    return true;
  }

  std::vector<journal::Entry> JournalRows() {
    std::string error;
    auto j = journal::OpenJournalToRead(journal, error);
    std::vector<journal::Entry> rows;
    EXPECT_TRUE(j && j->List(journal::Filter{}, rows, error)) << error;
    return rows;
  }
};

// A whole run on two chosen ports from the main window's fields: a unit programmed, a unit that
// already holds the settings, one that refuses its write and one with a blank serial number; a
// third port, not chosen, is left alone. The main window's open port is given up to the station
// and its controls stay locked until the run that closing the window stopped has ended.
TEST_F(Production, ARunFromTheMainWindowShowsEachUnitOnTheBoardAndInTheJournal) {
  ASSERT_NO_FATAL_FAILURE(Jig(1, {"SN1", "SN2", "0000000000"}, {"--refuse-writes-of", "SN2"}));
  ASSERT_NO_FATAL_FAILURE(Jig(2, {"SN9"}, {"--channel", "12"}));
  ASSERT_NO_FATAL_FAILURE(Jig(3, {"SN5"}));
  Open();
  // The main window has COM1 open.
  mainUi.SelectEntryByText(res::IDC_PORT, "COM1");
  main->OnOpenClose();
  ASSERT_TRUE(main->portOpen());

  Fields("12");
  Choose("COM1");
  Choose("COM2");
  production->OnCommand(res::IDC_PROD_START);
  ASSERT_TRUE(production->running()) << (ui.boxes.empty() ? "" : ui.boxes.back().text);
  EXPECT_FALSE(main->portOpen());
  EXPECT_TRUE(MainPortControlsEnabled(false));
  EXPECT_FALSE(ui.control(res::IDC_PROD_START).enabled);
  EXPECT_FALSE(ui.control(res::IDC_PROD_SOURCE).enabled);
  EXPECT_FALSE(ui.control(res::IDC_PROD_PORT_LIST).enabled);
  EXPECT_TRUE(ui.control(res::IDC_PROD_STOP).enabled);
  EXPECT_TRUE(Has(ui.control(res::IDC_PROD_WHAT).text, "频道号：12"));

  const std::string pass = text::T(Id::ProdPass);
  ASSERT_TRUE(Until([&] { return State("COM1") == pass && State("COM2") == text::T(Id::ProdPassAlreadySet); }));
  EXPECT_EQ(Cells("COM1"), (Strings{"SN1", "1", "0", "0"}));
  EXPECT_EQ(Cells("COM2"), (Strings{"SN9", "0", "1", "0"}));
  EXPECT_EQ(Row("COM1").tone, Tone::Pass);
  EXPECT_EQ(Row("COM2").tone, Tone::Pass);
  EXPECT_TRUE(Row("COM3").cells.empty());
  EXPECT_TRUE(mainUi.control(res::IDC_OPEN).enabled == false);

  jigs[1]->Swap();  // SN2, which refuses its write
  ASSERT_TRUE(Until([&] { return State("COM1") == text::T(Id::ProdFailed); }));
  EXPECT_EQ(Cells("COM1"), (Strings{"SN2", "1", "0", "1"}));
  EXPECT_EQ(Row("COM1").tone, Tone::Fail);
  EXPECT_EQ(ui.sounds.size(), 1u);

  jigs[1]->Swap();  // a unit with a blank serial number
  ASSERT_TRUE(Until([&] { return Cells("COM1").size() == 4 && Cells("COM1")[1] == "2"; }));
  ASSERT_TRUE(Until([&] { return State("COM1") == pass; }));
  EXPECT_EQ(Cells("COM1"), (Strings{text::T(Id::ProdBlankSerial), "2", "0", "1"}));
  EXPECT_EQ(ui.sounds.size(), 1u) << "one sound for the one failure";

  const std::string records = ui.control(res::IDC_PROD_RECORDS).text;
  for (const char* part : {"SN1", "SN9", "SN2", "（空白）"}) EXPECT_TRUE(Has(records, part)) << part;
  EXPECT_LT(records.find("SN2"), records.find("（空白）")) << "the newest record is last";
  EXPECT_GT(ui.control(res::IDC_PROD_RECORDS).scrolledToEnd, 0);
  EXPECT_TRUE(Has(ui.control(res::IDC_PROD_TOTALS).text, "写入 2 个，原已设置 1 个，失败 1 个"))
      << ui.control(res::IDC_PROD_TOTALS).text;

  // Closing the window stops the run; the window closes once it has ended.
  EXPECT_FALSE(production->OnClose());
  EXPECT_EQ(closed, 0);
  ASSERT_TRUE(Until([&] { return !production->running(); }));
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(MainPortControlsEnabled(true));
  EXPECT_TRUE(ui.control(res::IDC_PROD_START).enabled);
  EXPECT_EQ(State("COM1"), text::T(Id::ProdStopped));
  EXPECT_EQ(Row("COM1").tone, Tone::Idle);

  const std::vector<journal::Entry> rows = JournalRows();
  ASSERT_EQ(rows.size(), 4u);
  std::map<std::string, std::string> results;  // by serial number
  for (const journal::Entry& e : rows) {
    results[e.serial] += e.result;
    EXPECT_EQ(e.station, "bench-1");
    EXPECT_NE(e.port, "COM3");
  }
  EXPECT_EQ(results["SN1"], "programmed");
  EXPECT_EQ(results["SN9"], "already-set");
  EXPECT_EQ(results["SN2"], "failed");
  EXPECT_EQ(results["0000000000"], "programmed");
  EXPECT_EQ(ui.control(res::IDC_PROD_JOURNAL).text, text::F(Id::ProdJournal, {journal, "4"}));
}

// From a settings file on every port: the file's one setting is written; Stop ends the run, the
// window saying that it stops until it has.
TEST_F(Production, ARunFromASettingsFileOnEveryPort) {
  ASSERT_NO_FATAL_FAILURE(Jig(1, {"SN7"}));
  Put("batch.ini", "ModuleChannelNumber=7\r\n");
  Open();
  FromFile(dir.path() + "batch.ini");
  EXPECT_EQ(ui.control(res::IDC_PROD_FILE).text, dir.path() + "batch.ini");
  EXPECT_TRUE(Has(ui.control(res::IDC_PROD_WHAT).text, "频道号：7"));
  EXPECT_FALSE(Has(ui.control(res::IDC_PROD_WHAT).text, "串口速率"));
  ui.SelectIndex(res::IDC_PROD_PORTS_MODE, 1);
  production->OnCommand(res::IDC_PROD_PORTS_MODE);
  EXPECT_FALSE(ui.control(res::IDC_PROD_PORT_LIST).enabled);

  production->OnCommand(res::IDC_PROD_START);
  ASSERT_TRUE(production->running()) << (ui.boxes.empty() ? "" : ui.boxes.back().text);
  ASSERT_TRUE(Until([&] { return State("COM1") == text::T(Id::ProdPass); }));
  production->OnCommand(res::IDC_PROD_STOP);
  EXPECT_FALSE(ui.control(res::IDC_PROD_STOP).enabled);
  if (production->running()) {
    EXPECT_TRUE(Has(ui.control(res::IDC_PROD_TOTALS).text, text::T(Id::ProdStopping)));
  }
  ASSERT_TRUE(Until([&] { return !production->running(); }));
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(Has(ui.control(res::IDC_PROD_TOTALS).text, text::T(Id::ProdNotRunning)));

  const std::vector<journal::Entry> rows = JournalRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].serial, "SN7");
  EXPECT_EQ(rows[0].result, "programmed");
  EXPECT_EQ(rows[0].port, "COM1");
}

// Stop while a slow unit is being programmed: the unit is finished, not cut short.
TEST_F(Production, StopFinishesTheUnitInHand) {
  ASSERT_NO_FATAL_FAILURE(Jig(1, {"SN3"}, {"--delay", "250"}));
  Open();
  Fields("5");
  Choose("COM1");
  production->OnCommand(res::IDC_PROD_START);
  ASSERT_TRUE(production->running()) << (ui.boxes.empty() ? "" : ui.boxes.back().text);
  ASSERT_TRUE(Until([&] { return State("COM1") == text::T(Id::ProdProgramming); }));
  EXPECT_EQ(Row("COM1").tone, Tone::Busy);
  production->OnCommand(res::IDC_PROD_STOP);
  ASSERT_TRUE(Until([&] { return !production->running(); }));
  const std::vector<journal::Entry> rows = JournalRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].result, "programmed");
  EXPECT_TRUE(Has(ui.control(res::IDC_PROD_RECORDS).text, text::T(Id::ProdPass)));
}

// What stops a run before it starts: a box that says why (a refused field marked on the main
// window, as 写入 marks it), the main window's controls as they were, no journal opened.
TEST_F(Production, ARunThatCannotStartSaysWhy) {
  ports.Add(1, dir.path() + "no-such-port");
  Put("refused.ini", "ModuleChannelNumber=300\r\n");
  Put("empty.ini", "SerialPortNum=COM1\r\n");
  const std::string noJournal = dir.path() + "T1.ini/journal.sqlite";  // a file is its folder
  const struct {
    const char* name;
    std::function<void(Production&)> set;
    std::string journalAt;
    std::string box;  // the box's text; its end for the journal's box, which names the reason first
    int marked;       // the main window's field marked; 0: none
  } cases[] = {
      {"a field refused", [](Production& t) { t.Fields("300"); t.Choose("COM1"); }, "",
       text::T(Id::ProdFieldsRefused), res::IDC_CHANNEL},
      {"no file chosen", [](Production& t) { t.FromFile(""); t.Choose("COM1"); }, "",
       text::T(Id::ProdNoFile), 0},
      {"a value of the file refused",
       [](Production& t) { t.FromFile(t.dir.path() + "refused.ini"); t.Choose("COM1"); }, "",
       text::T(Id::ProdFileRefused), 0},
      {"a file without module settings",
       [](Production& t) { t.FromFile(t.dir.path() + "empty.ini"); t.Choose("COM1"); }, "",
       text::T(Id::ProdFileHoldsNone), 0},
      {"no port chosen", [](Production& t) { t.Fields("5"); }, "", text::T(Id::ProdNoPortChosen),
       0},
      {"a journal that cannot be opened", [](Production& t) { t.Fields("5"); t.Choose("COM1"); },
       noJournal, text::F(Id::CliJournalCannotOpen, {""}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mainUi = FakeUi();
    ui = FakeUi();
    journal = c.journalAt.empty() ? dir.path() + "journal.sqlite" : c.journalAt;
    Open();
    c.set(*this);
    production->OnCommand(res::IDC_PROD_START);
    EXPECT_FALSE(production->running());
    ASSERT_EQ(ui.boxes.size(), 1u);
    const std::string& shown = ui.boxes[0].text;
    EXPECT_TRUE(shown.size() >= c.box.size() &&
                shown.compare(shown.size() - c.box.size(), c.box.size(), c.box) == 0)
        << shown;
    for (int id : {res::IDC_CHANNEL, res::IDC_FREQ, res::IDC_ADDRESS})
      EXPECT_EQ(mainUi.control(id).marked, id == c.marked) << id;
    EXPECT_FALSE(main->stationOwnsPorts());
    EXPECT_TRUE(MainPortControlsEnabled(true));
    EXPECT_TRUE(ui.control(res::IDC_PROD_START).enabled);
    production.reset();
    main->Shutdown();
    main.reset();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "journal.sqlite"));
}

// The port list follows the machine's ports; the ports chosen stay chosen.
TEST_F(Production, PortListFollowsThePortsKeepingTheChoices) {
  ports.Add(1, "/dev/one");
  ports.Add(2, "/dev/two");
  Open();
  EXPECT_EQ(ui.entries(res::IDC_PROD_PORT_LIST), (Strings{"COM1", "COM2"}));
  Choose("COM2");
  ports.Remove(1);
  ports.Add(3, "/dev/three");
  production->OnPortsChanged();
  EXPECT_EQ(ui.entries(res::IDC_PROD_PORT_LIST), (Strings{"COM2", "COM3"}));
  EXPECT_TRUE(ui.IsEntryChosen(res::IDC_PROD_PORT_LIST, 0));
  EXPECT_FALSE(ui.IsEntryChosen(res::IDC_PROD_PORT_LIST, 1));
}

}  // namespace
