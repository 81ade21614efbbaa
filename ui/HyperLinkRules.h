#pragma once
// The hyperlink label's rules (app/HyperLinkRules.h), with its fitting in Qt's rectangles.
#include <QRect>
#include <QSize>

#include "app/HyperLinkRules.h"

namespace hyperlink {

// FitBox over Qt's rectangles.
QRect FitRect(const QRect& label, const QSize& text, bool centred, bool right, bool vcentred);

}  // namespace hyperlink
