/*
 * Converts the label's QRect and the text's QSize to FitBox's plain box and sizes, then converts
 * the fitted box back.
 */
#include "ui/HyperLinkRules.h"

namespace hyperlink {

QRect FitRect(const QRect& label, const QSize& text, bool centred, bool right, bool vcentred) {
  const Box fitted = FitBox(Box{label.x(), label.y(), label.width(), label.height()}, text.width(),
                            text.height(), centred, right, vcentred);
  return QRect(fitted.x, fitted.y, fitted.width, fitted.height);
}

}  // namespace hyperlink
