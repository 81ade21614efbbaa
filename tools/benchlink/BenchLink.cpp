// Drives the real main window (best on the offscreen platform) against the simulated module and
// prints how long the probe takes from pressing "打开" to "找到模块" next to the floor that the
// line allows, measured in the same run by tesmar-linefloor (the module's reply delays and the
// bytes' time, nothing else; its runs take turns with the window's), how long a search takes to
// find a module at 38400, and the longest stall of the user-interface thread's event loop during
// the probe, the search and the read and write buttons' exchanges. Every figure is printed as
// its minimum, median and maximum; a run that fails (no module found, a floor that cannot be
// measured) fails the benchmark with status 1.
//
// usage: tesmar-benchlink [--runs N] [--delay MS] [--sim PATH] [--floor PATH]
//
// `tesmar-benchlink --geometry [--lang NAME]` times nothing: it shows the main window on the
// display (the xcb platform) and prints where its controls lie (Geometry.h), for the window
// benchmark's X client (tools/bench_window.sh).
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Geometry.h"
#include "app/TesmarDlg.h"
#include "link/Clock.h"
#include "link/PortListLinux.h"
#include "link/PosixSerial.h"
#include "res/Resource.h"
#include "ui/MainWindow.h"

namespace {

constexpr double kSearchTargetMs = 6000;
constexpr double kStallTargetMs = 50;
constexpr double kGiveUpMs = 120000;  // a module not found by then is not coming

const char kFound[] = "找到模块";

struct Args {
  int runs = 5;
  int delayMs = 50;
  QString sim;
  QString floor;
};

struct Timing {
  double labelMs = -1;     // "找到模块" first shown
  double completeMs = -1;  // the settings reply shown as well
  double stallMs = 0;      // longest gap between two turns of the event loop
  double stallAtMs = 0;    // when it ended
};

void Put(const QString& path, const char* text) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
}

QString Profile(int search) {
  return QString(
             "Search=%1\r\nHead=170 85\r\nType=1\r\nWrite=2\r\nRead=3\r\nFreqStart=433\r\n"
             "PowerStart=-1\r\nPowerStep=3\r\nPowerEnd=20\r\n")
      .arg(search);
}

// The simulated module as a child process, published in the given links folder.
class Sim {
 public:
  bool Start(const Args& args, const QString& profile, const QString& links, const char* rate) {
    process_.setProgram(args.sim);
    process_.setArguments({"--links-dir", links, "--name", "bench", "--rate", rate, "--delay",
                           QString::number(args.delayMs), profile});
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start();
    if (!process_.waitForStarted()) return false;
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(links + "/bench")) {
      if (process_.state() != QProcess::Running || t.elapsed() > 10000) return false;
      QThread::msleep(2);
    }
    return true;
  }
  void Stop() {
    process_.terminate();
    process_.waitForFinished();
  }

 private:
  QProcess process_;
};

// Runs the event loop until done() holds, ticking as often as it can to see how long the loop is
// ever kept from running. start runs on the loop's first turn, when the clock starts.
struct Loop {
  double stallMs = 0;    // longest gap between two turns of the event loop
  double stallAtMs = 0;  // when it ended
  double tookMs = 0;

  void Run(const std::function<void()>& start, const std::function<bool(double nowMs)>& done) {
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    qint64 lastTickNs = -1;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      if (lastTickNs >= 0 && (now - lastTickNs) / 1e6 > stallMs) {
        stallMs = (now - lastTickNs) / 1e6;
        stallAtMs = now / 1e6;
      }
      lastTickNs = now;
      tookMs = now / 1e6;
      if (done(now / 1e6) || clock.elapsed() > kGiveUpMs) loop.quit();  // no module: give up
    });
    QTimer::singleShot(0, &loop, [&] {
      clock.start();
      start();
      ticker.start();
    });
    loop.exec();
  }
};

QAbstractButton* Button(ui::MainWindow& window, int id) {
  return qobject_cast<QAbstractButton*>(window.control(id));
}

// Presses "打开" and runs the event loop until the probe is complete.
Timing Probe(ui::MainWindow& window) {
  UiOps& controls = window.ui();
  controls.SetText(res::IDC_FREQ, "");
  Timing timing;
  Loop loop;
  loop.Run([&] { Button(window, res::IDC_OPEN)->click(); },
           [&](double nowMs) {
             if (timing.labelMs < 0 && controls.GetText(res::IDC_MODULE_STATUS) == kFound) {
               timing.labelMs = nowMs;
             }
             if (timing.completeMs < 0 && !controls.GetText(res::IDC_FREQ).empty()) {
               timing.completeMs = nowMs;
             }
             return timing.labelMs >= 0 && timing.completeMs >= 0;
           });
  timing.stallMs = loop.stallMs;
  timing.stallAtMs = loop.stallAtMs;
  return timing;
}

void Close(ui::MainWindow& window) {
  Button(window, res::IDC_OPEN)->click();
  QCoreApplication::processEvents();
}

// Presses a read or write button on an open port and runs the event loop until its exchange is
// over (the buttons are enabled again).
Loop Command(ui::MainWindow& window, int id) {
  QAbstractButton* button = Button(window, id);
  Loop loop;
  loop.Run([button] { button->click(); },
           [button](double) { return button->isEnabled(); });
  return loop;
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "tesmar-benchlink: %s\n", why.c_str());
  std::exit(1);
}

// Minimum, median and maximum of a figure's runs.
struct Spread {
  double min = 0, median = 0, max = 0;
};
Spread SpreadOf(std::vector<double> v) {
  if (v.empty()) Fail("a figure has no runs");
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return {v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.back()};
}

void Show(const char* what, const Spread& s) {
  std::printf("  %-40s min %8.1f  median %8.1f  max %8.1f ms\n", what, s.min, s.median, s.max);
}

void Verdict(const char* what, double value, double limit) {
  std::printf("  %s: %.1f against %.1f: %s\n", what, value, limit,
              value <= limit ? "met" : "NOT MET");
}

// The floor client's figure for the identify and settings exchanges on the device.
double Floor(const Args& args, const QString& device) {
  QProcess floor;
  floor.start(args.floor, {device, "9600", "aa5501:48", "aa5503:11"});
  if (!floor.waitForFinished(10000) || floor.exitStatus() != QProcess::NormalExit ||
      floor.exitCode() != 0) {
    Fail("the floor could not be measured on " + device.toStdString() + ": " +
         floor.readAllStandardError().toStdString());
  }
  bool ok = false;
  const double ms = floor.readAllStandardOutput().trimmed().toDouble(&ok);
  if (!ok) Fail("the floor client printed no figure");
  return ms;
}

bool ParseArgs(int argc, char** argv, Args& args) {
  args.sim = QCoreApplication::applicationDirPath() + "/tesmar-simmodule";
  args.floor = QCoreApplication::applicationDirPath() + "/tesmar-linefloor";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--runs") {
      args.runs = std::max(1, std::atoi(argv[i + 1]));
    } else if (key == "--delay") {
      args.delayMs = std::max(0, std::atoi(argv[i + 1]));
    } else if (key == "--sim") {
      args.sim = argv[i + 1];
    } else if (key == "--floor") {
      args.floor = argv[i + 1];
    } else {
      return false;
    }
  }
  return (argc % 2) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--geometry") {
    const bool lang = argc == 4 && std::string(argv[2]) == "--lang";
    if (argc != 2 && !lang) {
      std::fputs("usage: tesmar-benchlink --geometry [--lang NAME]\n", stderr);
      return 2;
    }
    return benchlink::PrintGeometry(argc, argv, lang ? argv[3] : "");
  }
  QApplication app(argc, argv);
  Args args;
  if (!ParseArgs(argc, argv, args)) {
    std::fputs("usage: tesmar-benchlink [--runs N] [--delay MS] [--sim PATH] [--floor PATH]\n",
               stderr);
    return 2;
  }
  QTemporaryDir dir;
  const QString base = dir.path() + "/";
  const QString links = base + "links";
  Put(base + "Type.ini", "Type=F1,S1\r\nSelType=F1\r\n");
  Put(base + "F1.ini", Profile(0).toUtf8().constData());
  Put(base + "S1.ini", Profile(1).toUtf8().constData());
  Put(base + "Tesmar.ini", "SerialPortNum=COM1\r\n");
  Put(base + "Company.ini", "");

  Sim sim;
  if (!sim.Start(args, base + "F1.ini", links, "9600")) {
    std::fprintf(stderr, "tesmar-benchlink: cannot start %s\n", qPrintable(args.sim));
    return 1;
  }
  PortSources sources;
  sources.ttyClassDir = (base + "no-tty-class").toStdString();  // the machine's ports stay out
  sources.linksDir = links.toStdString();
  PortListLinux ports(sources);
  PosixSerialLibrary serial(ports);
  SystemClock clock;
  ui::MainWindow window;
  DlgServices services;
  services.ui = &window.ui();
  services.dispatcher = &window.dispatcher();
  services.serial = &serial;
  services.ports = &ports;
  services.clock = &clock;
  services.exeDir = base.toStdString();
  CTesmarDlg dlg(services);
  window.SetHandler(res::IDC_OPEN, [&dlg] { dlg.OnOpenClose(); });
  window.SetHandler(res::IDC_READ_SETTINGS, [&dlg] { dlg.OnReadSettings(); });
  window.SetHandler(res::IDC_WRITE, [&dlg] { dlg.OnWriteSettings(); });
  dlg.InitDialog();
  window.show();

  const QString device = QFileInfo(links + "/bench").canonicalFilePath();
  std::vector<double> label, complete, stall, floor;
  Loop read, write;  // the worst of the runs
  for (int i = 0; i < args.runs; ++i) {
    floor.push_back(Floor(args, device));
    const Timing t = Probe(window);
    if (t.labelMs < 0 || t.completeMs < 0) Fail("the module was not found in fixed mode");
    label.push_back(t.labelMs);
    complete.push_back(t.completeMs);
    stall.push_back(t.stallMs);
    // The module's settings are in the window: read them again, and write them back.
    const Loop r = Command(window, res::IDC_READ_SETTINGS);
    if (window.ui().GetText(res::IDC_MODULE_STATUS) != "读取成功") Fail("the read failed");
    const Loop w = Command(window, res::IDC_WRITE);
    if (window.ui().GetText(res::IDC_MODULE_STATUS) != "写入成功") Fail("the write failed");
    if (r.stallMs > read.stallMs) read = r;
    if (w.stallMs > write.stallMs) write = w;
    Close(window);
  }
  sim.Stop();

  // The search: the module at 38400, the last rate tried.
  Put(base + "Type.ini", "Type=F1,S1\r\nSelType=S1\r\n");
  if (!sim.Start(args, base + "S1.ini", links, "38400")) Fail("cannot start the module at 38400");
  dlg.OnRefreshPorts();
  const Timing search = Probe(window);
  if (search.labelMs < 0) Fail("the search did not find the module at 38400");
  Close(window);
  dlg.Shutdown();
  sim.Stop();

  std::printf("from 打开, %d runs (reply delay %d ms, 9600 baud):\n", args.runs, args.delayMs);
  const Spread found = SpreadOf(label), shown = SpreadOf(complete), line = SpreadOf(floor);
  Show("fixed mode, to 找到模块", found);
  Show("fixed mode, to the settings shown", shown);
  Show("the floor (identify and settings)", line);
  Verdict("median to 找到模块 against 1.5 x floor + 50 ms", found.median, 1.5 * line.median + 50);
  std::printf("search of a module at 38400, one run:\n");
  std::printf("  to 找到模块 %.1f ms, to the settings shown %.1f ms\n", search.labelMs,
              search.completeMs);
  Verdict("to 找到模块 against 6000 ms", search.labelMs, kSearchTargetMs);
  std::printf("longest event-loop stall:\n");
  Show("fixed mode", SpreadOf(stall));
  std::printf("  search %.1f ms, read %.1f ms, write %.1f ms\n", search.stallMs, read.stallMs,
              write.stallMs);
  const double worst =
      std::max({*std::max_element(stall.begin(), stall.end()), search.stallMs, read.stallMs,
                write.stallMs});
  Verdict("the longest against 50 ms", worst, kStallTargetMs);
  return 0;
}
