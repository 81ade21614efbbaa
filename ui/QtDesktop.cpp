#include "ui/QtDesktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace ui {

bool QtDesktop::OpenDocument(const std::string& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

int QtDesktop::OpenUrl(const std::string& url) {
  const QUrl address(QString::fromUtf8(url.c_str()));
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      address.host().isEmpty()) {
    return kRefused;
  }
  // openUrl tells only whether a program took the address.
  return QDesktopServices::openUrl(address) ? kOpened : kNoApplication;
}

void QtDesktop::Beep() { QApplication::beep(); }

}  // namespace ui
