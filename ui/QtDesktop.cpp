#include "ui/QtDesktop.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace ui {
namespace {

// The last line that the opener wrote on standard error ("xdg-open: no method available for
// opening '...'"), else its exit status.
std::string ReasonOf(QProcess& process, const QString& opener) {
  const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
  const QByteArray last = lines.isEmpty() ? QByteArray() : lines.last().trimmed();
  if (!last.isEmpty()) return last.toStdString();
  return (opener + QStringLiteral(": exit status %1").arg(process.exitCode())).toStdString();
}

}  // namespace

QtDesktop::QtDesktop(QString opener)
    : opener_(std::move(opener)), processes_(std::make_unique<QObject>()) {}

QtDesktop::~QtDesktop() {
  for (QObject* process : processes_->children()) process->disconnect();
}

// QDesktopServices would tell only whether xdg-open started, not whether it found a program:
// its status says that, so the opener is run here and its end awaited, without holding up the
// window. It may end only with the program that it started (a viewer run in its place).
void QtDesktop::Run(const QString& target, Done done) {
  auto* process = new QProcess(processes_.get());
  process->setProgram(opener_);
  process->setArguments({target});
  process->setStandardOutputFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process,
                   [process, done, opener = opener_](int status, QProcess::ExitStatus how) {
                     const bool ok = how == QProcess::NormalExit && status == 0;
                     done(ok ? kOpened : kNoApplication, ok ? std::string() : ReasonOf(*process, opener));
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, done, opener = opener_](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;  // finished follows
                     done(kNoApplication, (opener + QStringLiteral(": ") + process->errorString())
                                              .toStdString());
                     process->deleteLater();
                   });
  process->start();
}

void QtDesktop::OpenDocument(const std::string& path, Done done) {
  // A whole path, so that no name is taken for one of the opener's options.
  Run(QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath(), std::move(done));
}

void QtDesktop::OpenUrl(const std::string& url, Done done) {
  const QUrl address(QString::fromUtf8(url.c_str()));
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      address.host().isEmpty()) {
    done(kRefused, std::string());
    return;
  }
  Run(address.toString(QUrl::FullyEncoded), std::move(done));
}

void QtDesktop::Beep() { QApplication::beep(); }

std::string QtDesktop::DocumentsFolder() const {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

}  // namespace ui
