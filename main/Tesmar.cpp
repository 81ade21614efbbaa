// The application object: start-up, the modal run of the main window, and the end.
#include <QApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/ExeDir.h"
#include "link/PortWatch.h"
#include "config/StandardStreams.h"
#include "main/Program.h"
#include "main/Start.h"
#include "ui/DialogBuilder.h"
#include "ui/DialogStyle.h"
#include "ui/MainWindow.h"
#include "ui/QtDesktop.h"

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// While the application object starts, a fatal error means that no display could be opened (the
// session's display is gone, or no platform plugin works): say so and end with status 1 instead
// of aborting.
QtMessageHandler previousHandler = nullptr;
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fputs(start::NoDisplay().c_str(), stderr);
    std::_Exit(1);
  }
  if (previousHandler) previousHandler(type, context, message);
}

// A style that the user chose (QT_STYLE_OVERRIDE, -style) stands over the program's own.
bool StyleChosenByUser(int argc, char* argv[]) {
  if (IsSet("QT_STYLE_OVERRIDE")) return true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-style") == 0 || std::strncmp(argv[i], "-style=", 7) == 0 ||
        std::strcmp(argv[i], "--style") == 0 || std::strncmp(argv[i], "--style=", 8) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before anything is opened: a port or file must never take the number of a closed standard
  // stream, where the toolkit's warnings go.
  if (!cfg::OpenMissingStandardStreams()) return 1;
  // The program's options; the toolkit takes the others, and ignores what it does not know.
  const WindowCommandLine options =
      program::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (options.help) {
    std::fputs(WindowUsage(GetAppName()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", GetAppName().c_str(), TESMAR_VERSION);
    return 0;
  }
  if (!start::HasDisplay()) {
    std::fputs(start::NoDisplay().c_str(), stderr);
    return 1;
  }
  // The menu bar stays in the window, where the layout puts it: a desktop's global menu would
  // take it out of the fixed-size window, and only asking the session bus whether there is one
  // costs more than drawing the whole window.
  QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  start::FontWarmUp fonts;
  previousHandler = qInstallMessageHandler(StartupMessages);
  const bool userStyle = StyleChosenByUser(argc, argv);
  QApplication app(argc, argv);
  qInstallMessageHandler(previousHandler);
  if (!userStyle) QApplication::setStyle(ui::ClassicDialogStyle());
  fonts.Wait();
  // Qt's own texts (an edit field's context menu, a message box's details button) in the
  // window's language, when the system has Qt's translations; English is Qt's own.
  QTranslator qtTexts;
  if (text::Current() == text::Lang::Zh &&
      qtTexts.load(QStringLiteral("qtbase_zh_CN"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTexts);
  }
  QApplication::setApplicationName(QString::fromStdString(GetAppName()));
  QApplication::setWindowIcon(ui::AppIcon());
  // One font for everything, the menu bar and the message boxes included, as the dialogs have
  // it: one font to look up instead of two.
  QApplication::setFont(ui::DialogFont());

  program::SystemServices system;
  ui::QtDesktop desktop;
  ui::MainWindow window;
  // The port list follows the devices that come and go.
  window.WatchPorts(SystemPortWatch());
  program::RunMainDialog(window, window.ui(), desktop, system, options,
                         [&window] { window.exec(); });
  return 0;
}
