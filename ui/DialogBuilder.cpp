#include "ui/DialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "res/Icon.h"
#include "res/Texts.h"
#include "ui/Board.h"
#include "ui/ChoiceList.h"
#include "ui/HyperLink.h"

namespace ui {
namespace {

using res::Kind;

constexpr const char* kDialogFamily = "宋体";
constexpr int kDialogPointSize = 9;
constexpr int kIconPixels = 32;  // an icon control takes the icon's own size
constexpr int kListItemDlu = 8;  // one line of an opened list

// a * b / c rounded to the nearest integer, halves away from zero, for c > 0.
int MulDiv(int a, int b, int c) {
  const long long p = static_cast<long long>(a) * b;
  const long long r = p >= 0 ? (p * 2 + c) / (2 * c) : -((-p * 2 + c) / (2 * c));
  return static_cast<int>(r);
}

QString Text(const char* utf8) { return ResourceText(utf8); }

QLabel* MakeLabel(QLabel* label, const char* text) {
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setText(Text(text));
  return label;
}

QComboBox* MakeDropDown(const res::ControlDef& c, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(false);
  // The opened list shows as many lines as the layout's height leaves below the closed list.
  combo->setMaxVisibleItems(std::max(1, (c.height - kClosedDropDownDlu) / kListItemDlu));
  return combo;
}

QWidget* MakeWidget(const res::ControlDef& c, QWidget* parent) {
  switch (c.kind) {
    case Kind::GroupBox:
      return new QGroupBox(Text(c.text), parent);
    case Kind::Label:
      return MakeLabel(new QLabel(parent), c.text);
    case Kind::HyperLink: {
      QWidget* w = CreateHyperLinkWidget(parent);
      if (auto* label = qobject_cast<QLabel*>(w)) label->setText(Text(c.text));
      return w;
    }
    case Kind::Icon: {
      auto* label = new QLabel(parent);
      label->setPixmap(AppIcon().pixmap(kIconPixels, kIconPixels));
      return label;
    }
    case Kind::DropDown:
    case Kind::SortedDropDown:
      return MakeDropDown(c, parent);
    case Kind::Edit:
    case Kind::ReadOnlyEdit: {
      auto* edit = new QLineEdit(Text(c.text), parent);
      edit->setReadOnly(c.kind == Kind::ReadOnlyEdit);
      return edit;
    }
    case Kind::ReadOnlyMultiEdit: {
      auto* edit = new QPlainTextEdit(Text(c.text), parent);
      edit->setReadOnly(true);
      edit->setTabChangesFocus(true);
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      return edit;
    }
    case Kind::Button:
    case Kind::DefaultButton: {
      auto* button = new QPushButton(Text(c.text), parent);
      button->setDefault(c.kind == Kind::DefaultButton);
      return button;
    }
    case Kind::ProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      bar->hide();
      return bar;
    }
    case Kind::CheckBox:
      return new QCheckBox(Text(c.text), parent);
    case Kind::ChoiceList:
      return new ChoiceList(parent);
    case Kind::Board:
      return new Board(parent);
  }
  return new QLabel(parent);
}

QRect Geometry(const res::ControlDef& c, const DialogUnits& units) {
  if (c.kind == Kind::Icon) return QRect(units.X(c.x), units.Y(c.y), kIconPixels, kIconPixels);
  if (c.kind == Kind::DropDown || c.kind == Kind::SortedDropDown)
    return units.Rect(c.x, c.y, c.width, kClosedDropDownDlu);
  return units.Rect(c.x, c.y, c.width, c.height);
}

Qt::FocusPolicy FocusOf(const res::ControlDef& c) {
  switch (c.kind) {
    case Kind::GroupBox:
    case Kind::Label:
    case Kind::HyperLink:
    case Kind::Icon:
    case Kind::ProgressBar:
    case Kind::Board:
      return Qt::NoFocus;
    default:
      return c.tabStop ? Qt::StrongFocus : Qt::ClickFocus;
  }
}

}  // namespace

int DialogUnits::X(int dlu) const { return MulDiv(dlu, baseX, 4); }
int DialogUnits::Y(int dlu) const { return MulDiv(dlu, baseY, 8); }
QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return QRect(X(x), Y(y), X(width), Y(height));
}

DialogUnits DialogUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogUnits units;
  units.baseX = (letters / 26 + 1) / 2;
  units.baseY = metrics.height();
  return units;
}

QFont DialogFont() {
  // The dialogs' font and the installed fonts that stand in for it, best first. The first one
  // installed is named directly: asking for a family that is missing sends the font database
  // through the whole list of substitutes and fallbacks, which costs more than drawing the window.
  static const QString family = [] {
    const QStringList candidates{Text(kDialogFamily),           QStringLiteral("SimSun"),
                                 QStringLiteral("NSimSun"),     QStringLiteral("Noto Serif CJK SC"),
                                 QStringLiteral("AR PL UMing CN"),
                                 QStringLiteral("WenQuanYi Micro Hei"),
                                 QStringLiteral("Noto Sans CJK SC")};
    // The installed families as listed; hasFamily() would look each missing name up as an alias.
    const QStringList installed = QFontDatabase::families();
    for (const QString& name : candidates)
      if (installed.contains(name, Qt::CaseInsensitive)) return name;
    QFont::insertSubstitutions(candidates.front(), candidates.mid(1));
    return candidates.front();
  }();
  QFont font(family);
  font.setPointSize(kDialogPointSize);
  // Hinting runs FreeType's auto-hinter over every glyph before it can be measured or drawn,
  // which for the window's hundred-odd Chinese glyphs is the largest part of its first paint.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

QString ResourceText(const char* text) { return QString::fromStdString(text::Tr(text)); }

QIcon AppIcon() {
  QIcon icon;
  icon.addPixmap(QPixmap(res::MainIcon32()));
  icon.addPixmap(QPixmap(res::MainIcon16()));
  return icon;
}

QWidget* CreateHyperLinkWidget(QWidget* parent) { return MakeLabel(new CHyperLink(parent), ""); }

BuiltDialog BuildDialog(const res::DialogDef& def, QWidget* window, QWidget* client) {
  if (!client) client = window;
  client->setFont(DialogFont());
  BuiltDialog built;
  built.def = &def;
  built.units = DialogUnitsOf(client->font());
  client->setFixedSize(built.units.X(def.width), built.units.Y(def.height));
  window->setWindowTitle(Text(def.caption));
  window->setWindowIcon(AppIcon());

  for (const res::ControlDef& c : def.controls) {
    QWidget* w = MakeWidget(c, client);
    QRect place = Geometry(c, built.units);
    // The substitute font's Latin letters run wider than the original's: a fixed caption that
    // would be cut grows to its text.
    if (c.kind == Kind::Label && c.id < 0)
      place.setWidth(
          std::max(place.width(), QFontMetrics(w->font()).horizontalAdvance(Text(c.text))));
    w->setGeometry(place);
    w->setFocusPolicy(FocusOf(c));
    // A hyperlink label becomes a link once its text, font and place are set.
    if (auto* link = qobject_cast<CHyperLink*>(w)) link->AttachToLabel();
    built.widgets.push_back(w);
    if (c.id < 0) continue;
    w->setObjectName(QStringLiteral("ctl%1").arg(c.id));
    built.controls[c.id] = w;
    built.kinds[c.id] = c.kind;
  }

  QWidget* previous = nullptr;
  for (int id : def.tabOrder) {
    auto it = built.controls.find(id);
    if (it == built.controls.end()) continue;
    if (previous)
      QWidget::setTabOrder(previous, it->second);
    else
      it->second->setFocus();
    previous = it->second;
  }
  return built;
}

void ApplyDialogFrame(QWidget* window) {
  window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

}  // namespace ui
