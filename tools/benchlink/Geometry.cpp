#include "Geometry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <cstdio>

#include "res/Resource.h"
#include "res/Texts.h"
#include "ui/DialogBuilder.h"
#include "ui/DialogStyle.h"
#include "ui/MainWindow.h"

namespace benchlink {
namespace {

constexpr int kShowLimitMs = 10000;

// A rectangle of logical pixels in the window's device pixels, the X server's.
QRect DevicePixels(const QRect& r, qreal ratio) {
  return QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio)
      .toAlignedRect();
}

void Print(const char* name, const QRect& r) {
  std::printf("%s %d,%d,%d,%d\n", name, r.x(), r.y(), r.width(), r.height());
}

}  // namespace

int PrintGeometry(int argc, char** argv, const char* language) {
  // As main/Tesmar.cpp starts the window: the sizes of the controls follow from the font and
  // the texts, so everything that decides them is the same here.
  text::SetCurrent(text::FromLocaleName(language, text::Lang::Zh));
  QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  QApplication app(argc, argv);
  QApplication::setStyle(ui::ClassicDialogStyle());
  QApplication::setFont(ui::DialogFont());

  ui::MainWindow window;
  window.show();
  QElapsedTimer shown;
  shown.start();
  while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
    if (shown.elapsed() > kShowLimitMs) {
      std::fputs("tesmar-benchlink: the window was never shown\n", stderr);
      return 1;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  const qreal ratio = window.devicePixelRatioF();
  Print("window", DevicePixels(QRect(QPoint(0, 0), window.size()), ratio));
  const struct {
    const char* name;
    int id;
  } controls[] = {{"module-status", res::IDC_MODULE_STATUS}, {"open", res::IDC_OPEN}};
  for (const auto& c : controls) {
    const QWidget* w = window.control(c.id);
    if (w == nullptr) return 1;
    Print(c.name, DevicePixels(QRect(w->mapTo(&window, QPoint(0, 0)), w->size()), ratio));
  }
  return 0;
}

}  // namespace benchlink
