#pragma once
// Builds the widgets of a window from its layout table (res/Layout.h): every control at its place
// in dialog units, converted to pixels from the dialog font's metrics the way Windows does it.
#include <QFont>
#include <QIcon>
#include <QRect>
#include <map>
#include <vector>

#include "res/Layout.h"

class QWidget;

namespace ui {

// The pixel sizes of dialog units for one font. A horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its height; each coordinate and size is
// converted on its own, rounded to the nearest pixel (halves away from zero), as MulDiv does.
struct DialogUnits {
  int baseX = 0;  // average character width in pixels
  int baseY = 0;  // character height in pixels

  int X(int dlu) const;
  int Y(int dlu) const;
  QRect Rect(int x, int y, int width, int height) const;
};

// The average width is that of the 52 letters A-Z and a-z divided by 52, rounded; the height is
// the font's height.
DialogUnits DialogUnitsOf(const QFont& font);

// The dialogs' font: "宋体" at 9 points, unhinted. Where that family is missing, a font with
// Chinese glyphs takes its place (SimSun, Noto CJK, AR PL UMing, WenQuanYi).
QFont DialogFont();

// The application icon, resource 128, in its two sizes.
QIcon AppIcon();

// A text of the resources (a layout's or a menu's), in the language of the texts.
QString ResourceText(const char* text);

// Height of a closed drop-down list in dialog units. The layout gives a list's height with the
// list opened; closed, it is one line high, as Windows draws it in this font.
constexpr int kClosedDropDownDlu = 13;

struct BuiltDialog {
  const res::DialogDef* def = nullptr;
  DialogUnits units;
  std::vector<QWidget*> widgets;     // one per control of the layout, in layout order
  std::map<int, QWidget*> controls;  // the numbered controls by number
  std::map<int, res::Kind> kinds;    // their kinds
};

// Makes the widget of a hyperlink label (res::Kind::HyperLink). This is the one place that picks
// its class: CHyperLink, made a link by BuildDialog once it is placed.
QWidget* CreateHyperLinkWidget(QWidget* parent);

// Creates every control of def as a child of client, at its place, with its text; sets the
// font, the fixed size of client (the window's client area), the window's caption and icon, the
// tab order and the first focus (the first control of the tab order). client is window itself
// or a widget already placed inside it. Numbered controls are also named "ctl<number>".
BuiltDialog BuildDialog(const res::DialogDef& def, QWidget* window, QWidget* client = nullptr);

// The frame of a fixed-size dialog: title bar with system menu and close button, no minimise or
// maximise button.
void ApplyDialogFrame(QWidget* window);

}  // namespace ui
