/*
 * Wraps Qt's "windows" style in a proxy that returns an empty icon for the toolbar extension
 * button and passes every other icon to the base style.
 */
#include "ui/DialogStyle.h"

#include <QIcon>
#include <QProxyStyle>
#include <QString>

namespace ui {
namespace {

class ClassicStyle : public QProxyStyle {
 public:
  ClassicStyle() : QProxyStyle(QStringLiteral("windows")) {}

  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                     const QWidget* widget) const override {
    if (icon == SP_ToolBarHorizontalExtensionButton) return {};
    return QProxyStyle::standardIcon(icon, option, widget);
  }
};

}  // namespace

QStyle* ClassicDialogStyle() { return new ClassicStyle; }

}  // namespace ui
