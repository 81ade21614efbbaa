// Drives the real main window (best on the offscreen platform) against the simulated module and
// prints how long the probe takes from pressing "打开" to "找到模块", next to the waits that the
// probe is made of, and the longest stall of the user-interface thread's event loop meanwhile
// and while the read and write buttons' exchanges run.
//
// usage: tesmar-benchlink [--runs N] [--delay MS] [--sim PATH]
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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/TesmarDlg.h"
#include "link/Clock.h"
#include "link/Exchange.h"
#include "link/PortListLinux.h"
#include "link/PosixSerial.h"
#include "res/Resource.h"
#include "ui/MainWindow.h"

namespace {

constexpr int kPassWaitMs = 500;  // the worker's wait before each rate of the search
constexpr int kExchangePair = exch::kIdentifyWaitMs + exch::kSettingsWaitMs;
constexpr int kFailedTry = exch::kIdentifyWaitMs + exch::kRetryWaitMs;

const char kFound[] = "找到模块";

struct Args {
  int runs = 3;
  int delayMs = 20;
  QString sim;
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
      if (done(now / 1e6) || clock.elapsed() > 120000) loop.quit();  // no module: give up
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

void Print(const char* what, double measured, int waits) {
  std::printf("%-44s %10.1f %10d %+8.2f %%\n", what, measured, waits,
              measured < 0 ? 0.0 : (measured - waits) * 100.0 / waits);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

bool ParseArgs(int argc, char** argv, Args& args) {
  args.sim = QCoreApplication::applicationDirPath() + "/tesmar-simmodule";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--runs") {
      args.runs = std::max(1, std::atoi(argv[i + 1]));
    } else if (key == "--delay") {
      args.delayMs = std::max(0, std::atoi(argv[i + 1]));
    } else if (key == "--sim") {
      args.sim = argv[i + 1];
    } else {
      return false;
    }
  }
  return (argc % 2) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Args args;
  if (!ParseArgs(argc, argv, args)) {
    std::fputs("usage: tesmar-benchlink [--runs N] [--delay MS] [--sim PATH]\n", stderr);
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

  std::vector<double> label, complete, stall;
  Loop read, write;  // the worst of the runs
  std::string readText, writeText;  // how the last ones ended
  for (int i = 0; i < args.runs; ++i) {
    const Timing t = Probe(window);
    label.push_back(t.labelMs);
    complete.push_back(t.completeMs);
    stall.push_back(t.stallMs);
    // The module's settings are in the window: read them again, and write them back.
    const Loop r = Command(window, res::IDC_READ_SETTINGS);
    readText = window.ui().GetText(res::IDC_MODULE_STATUS);
    const Loop w = Command(window, res::IDC_WRITE);
    writeText = window.ui().GetText(res::IDC_MODULE_STATUS);
    if (r.stallMs > read.stallMs) read = r;
    if (w.stallMs > write.stallMs) write = w;
    Close(window);
  }
  sim.Stop();

  // The search: the module at 38400, the last rate tried.
  Put(base + "Type.ini", "Type=F1,S1\r\nSelType=S1\r\n");
  if (!sim.Start(args, base + "S1.ini", links, "38400")) return 1;
  dlg.OnRefreshPorts();
  const Timing search = Probe(window);
  Close(window);
  dlg.Shutdown();
  sim.Stop();

  // "找到模块" and the module's data show together, once both requests are answered.
  const int searchFound = 5 * (kPassWaitMs + 3 * kFailedTry) + kPassWaitMs + kExchangePair;
  std::printf("%-44s %10s %10s %9s\n", "from 打开 (ms)", "measured", "waits", "over");
  Print("fixed mode, to 找到模块 (median)", Median(label), kExchangePair);
  Print("fixed mode, to the settings shown (median)", Median(complete), kExchangePair);
  Print("search found at 38400, to 找到模块", search.labelMs, searchFound);
  Print("search found at 38400, to the settings shown", search.completeMs, searchFound);
  std::printf(
      "longest event-loop stall: fixed mode %.1f ms, search %.1f ms at %.0f ms "
      "(target: at most 50)\n",
      *std::max_element(stall.begin(), stall.end()), search.stallMs, search.stallAtMs);
  std::printf(
      "longest event-loop stall: during a read %.1f ms (of %.0f ms, %s), during a write %.1f ms "
      "(of %.0f ms, %s) (target: at most 50)\n",
      read.stallMs, read.tookMs, readText.c_str(), write.stallMs, write.tookMs, writeText.c_str());
  std::printf("targets: within 5 %% of the waits; reply delay of the module %d ms\n", args.delayMs);
  return 0;
}
