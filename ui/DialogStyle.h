#pragma once
// The style the program's windows are drawn in when the user has chosen none.
#include <QStyle>

namespace ui {

// Qt's classic style: the windows are laid out as classic dialogs, with group captions on the
// frame and sunken fields, and it paints them far sooner than the default style does. A menu
// bar's extension button gets no icon: it shows only when the menus do not fit, which in the
// fixed-size window never happens, and looking its icon up in the desktop's icon themes is a
// noticeable part of a start. The caller owns the style (QApplication::setStyle takes it).
QStyle* ClassicDialogStyle();

}  // namespace ui
