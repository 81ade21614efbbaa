// The windows in both languages: every text fits its control at the dialog font, as the fixed
// layout needs; in English no text of the program's own holds a Chinese character; in Chinese
// every text is the original one.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>
#include <fstream>

#include "app/TesmarClock.h"
#include "app/TesmarDlg.h"
#include "res/Layout.h"
#include "res/Menu.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "ui/AboutBox.h"
#include "ui/DialogBuilder.h"
#include "ui/MainWindow.h"
#include "ui/Tesmar_SETTING.h"
#include "tests/ui/QtTestHelpers.h"

using res::Kind;
using text::Id;
using text::Lang;

namespace {

// One port, whose description is the program's own text.
struct OnePort : PortEnumerator {
  int EnumSerialPorts(PortNames& names, int& count) override {
    names[0] = "COM1";
    count = 1;
    return 1;
  }
  std::string Describe(const std::string&) const override {
    return text::T(Id::BuiltInSerialPort);
  }
};

bool HasChinese(const QString& s) {
  for (const QChar c : s) {
    const ushort u = c.unicode();
    if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFF60) ||
        (u >= 0x3000 && u <= 0x303F)) {
      return true;
    }
  }
  return false;
}

// Texts that the program puts into a control after the start, with the control that shows them.
struct Shown {
  int id;
  std::vector<Id> texts;
};
const Shown kLaterTexts[] = {
    {res::IDC_OPEN, {Id::ButtonOpen, Id::ButtonClose}},
    {res::IDC_PORT_STATUS,
     {Id::PortNotOpen, Id::PortOpened, Id::PortOpenFailed, Id::PortClosed, Id::LineFailed,
      Id::LineSet, Id::PortListError}},
    {res::IDC_MODULE_STATUS,
     {Id::Searching, Id::ModuleFound, Id::NoModule, Id::ReadOk, Id::ReadFailed, Id::Writing,
      Id::WriteOk, Id::WriteFailed, Id::WriteMayHoldNew,
      Id::SettingsFileLoaded}},
    // The production window's drop-downs.
    {res::IDC_PROD_SOURCE, {Id::ProdFromMain, Id::ProdFromFile}},
    {res::IDC_PROD_PORTS_MODE, {Id::ProdPortsChosen, Id::ProdPortsAll}},
};

// The room that a text has in a control, in pixels: a button's width less its margins, a frame's
// less a character's width each side of its title, a numbered label's width. A fixed caption
// grows to its text where the font's Latin letters run wider than the layout allowed, so it has
// the room up to the next control on its row, or to the edge of its frame.
int Room(const res::DialogDef& def, const res::ControlDef& c, const ui::DialogUnits& units,
         const QStyle* style) {
  const int width = units.X(c.width);
  switch (c.kind) {
    case Kind::Button:
    case Kind::DefaultButton:
      return width - 2 * style->pixelMetric(QStyle::PM_ButtonMargin);
    case Kind::GroupBox:
      return width - 2 * units.X(4);
    default:
      break;
  }
  if (c.kind != Kind::Label || c.id >= 0) return width;
  int right = def.width;
  for (const res::ControlDef& o : def.controls) {
    const bool sameRow = o.y < c.y + c.height && c.y < o.y + o.height;
    if (&o == &c || !sameRow) continue;
    if (o.kind == Kind::GroupBox && o.x <= c.x && c.x < o.x + o.width) {
      right = std::min(right, o.x + o.width);
    } else if (o.kind != Kind::GroupBox && o.x > c.x) {
      right = std::min(right, o.x);
    }
  }
  return units.X(right - c.x);
}

class Languages : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { text::SetCurrent(Lang::Zh); }

  void everyTextFitsItsControl_data() {
    QTest::addColumn<int>("lang");
    QTest::newRow("Chinese") << static_cast<int>(Lang::Zh);
    QTest::newRow("English") << static_cast<int>(Lang::En);
  }
  void everyTextFitsItsControl() {
    QFETCH(int, lang);
    text::SetCurrent(static_cast<Lang>(lang));
    for (const res::DialogDef* def : {&res::MainDialog(), &res::AboutDialog(), &res::SettingDialog(),
                                          &res::ProductionDialog()}) {
      QDialog window;
      const ui::BuiltDialog built = ui::BuildDialog(*def, &window);
      const QFontMetrics metrics(ui::DialogFont());
      const auto check = [&](const res::ControlDef& c, const std::string& shown) {
        const int need = metrics.horizontalAdvance(QString::fromStdString(shown));
        const int room = Room(*def, c, built.units, window.style());
        QVERIFY2(need <= room, qPrintable(QStringLiteral("\"%1\" needs %2 px, control %3 has %4")
                                              .arg(QString::fromStdString(shown))
                                              .arg(need)
                                              .arg(c.id)
                                              .arg(room)));
      };
      for (const res::ControlDef& c : def->controls) {
        if (*c.text != '\0') check(c, text::Tr(c.text));
        for (const Shown& s : kLaterTexts) {
          if (c.id != s.id) continue;  // the numbers of the windows' controls differ
          for (Id t : s.texts) check(c, text::T(t));
        }
        // The clock's widest moments.
        std::tm late{};
        late.tm_year = 99, late.tm_mon = 11, late.tm_mday = 31, late.tm_hour = 23,
        late.tm_min = 59, late.tm_sec = 60;
        if (c.id == res::IDC_DATE) check(c, clocktext::Format(late, clocktext::DateFormat()));
        if (c.id == res::IDC_TIME) check(c, clocktext::Format(late, clocktext::TimeFormat()));
        // The about box's version, with room for a longer one.
        if (def == &res::AboutDialog() && c.id == res::IDC_ABOUT_VERSION)
          check(c, text::F(Id::AboutVersion, {"10.10.10"}));
      }
    }
  }

  // Every text of the resources is in the catalog, so that it has its English one.
  void everyResourceTextIsInTheCatalog() {
    for (const res::DialogDef* def : {&res::MainDialog(), &res::AboutDialog(), &res::SettingDialog(),
                                          &res::ProductionDialog()}) {
      QVERIFY2(text::InCatalog(def->caption), def->caption);
      for (const res::ControlDef& c : def->controls)
        if (*c.text != '\0') QVERIFY2(text::InCatalog(c.text), c.text);
    }
    for (const res::MenuDef& m : res::MainMenu()) {
      QVERIFY2(text::InCatalog(m.text), m.text);
      for (const res::MenuItemDef& item : m.items)
        if (item.text != nullptr) QVERIFY2(text::InCatalog(item.text), item.text);  // a separator
    }
  }

  // The whole window in English after a start with the files of a fresh install (its support
  // information in English, as a user's file may hold it), and after a start without any file:
  // nothing Chinese in a control, a title, a menu, a tool tip or a box.
  void englishWindowShowsNoChinese() {
    text::SetCurrent(Lang::En);
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/";
    std::ofstream(base + "Type.ini", std::ios::binary) << "Type=T1\r\nSelType=T1\r\n";
    std::ofstream(base + "T1.ini", std::ios::binary)
        << "Search=0\r\nHead=170 85\r\nType=1\r\nWrite=2\r\nRead=3\r\nFreqStart=433\r\n"
           "PowerStart=-1\r\nPowerStep=3\r\nPowerEnd=20\r\n";
    std::ofstream(base + "Tesmar.ini", std::ios::binary) << "SerialPortNum=COM1\r\n";
    std::ofstream(base + "Company.ini", std::ios::binary)
        << "Company=Example Ltd\r\nTelephone=+1 555\r\nWebSite=example.com\r\nCopyRight=(c) Example\r\n";

    for (bool withFiles : {true, false}) {
      QTemporaryDir empty;
      ui::MainWindow window;
      DlgServices services;
      services.ui = &window.ui();
      services.dispatcher = &window.dispatcher();
      OnePort ports;
      services.ports = &ports;
      services.exeDir = withFiles ? base : empty.path().toStdString() + "/";
      CTesmarDlg dlg(services);
      // Every box that opens is read and closed.
      std::vector<QString> boxes;
      QTimer closer;
      QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          boxes.push_back(box->windowTitle() + " " + box->text());
          for (QAbstractButton* b : box->buttons()) boxes.push_back(b->text());
          box->accept();
        }
      });
      closer.start(5);
      dlg.InitDialog();
      dlg.OnClockTick(res::kClockTimerId);
      QCOMPARE(static_cast<int>(boxes.size()) > 0, !withFiles);
      for (const QString& b : boxes) QVERIFY2(!HasChinese(b), qPrintable(b));
      ExpectNoChinese(&window);
      for (QAction* menu : window.menuBar()->actions()) {
        QVERIFY2(!HasChinese(menu->text()), qPrintable(menu->text()));
        for (QAction* item : menu->menu()->actions()) QVERIFY2(!HasChinese(item->text()), qPrintable(item->text()));
      }
      ui::AboutBox about(&window, services.exeDir);
      about.InitDialog();
      ExpectNoChinese(&about);
      ui::ModuleTypeDialog types(&window, services.exeDir);
      ExpectNoChinese(&types);
    }
  }

  // In Chinese every text of the resources is shown as it stands.
  void chineseWindowShowsTheOriginalTexts() {
    text::SetCurrent(Lang::Zh);
    ui::MainWindow window;
    for (const res::ControlDef& c : res::MainDialog().controls) {
      if (c.kind != Kind::GroupBox && c.id >= 0) {
        if (auto* label = qobject_cast<QLabel*>(window.control(c.id)))
          QCOMPARE(label->text(), QString::fromUtf8(c.text));
        if (auto* button = qobject_cast<QAbstractButton*>(window.control(c.id)))
          QCOMPARE(button->text(), QString::fromUtf8(c.text));
      }
    }
    QCOMPARE(window.windowTitle(), QStringLiteral("ORV-Tesmar"));
    QStringList menus;
    for (QAction* menu : window.menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus, (QStringList{QStringLiteral("文件 (&F)"), QStringLiteral("帮助 (&H)")}));
  }

 private:
  void ExpectNoChinese(QWidget* top) {
    QVERIFY2(!HasChinese(top->windowTitle()), qPrintable(top->windowTitle()));
    for (QWidget* w : top->findChildren<QWidget*>()) {
      QStringList texts{w->toolTip()};
      if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text();
      if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
      if (auto* g = qobject_cast<QGroupBox*>(w)) texts << g->title();
      if (auto* e = qobject_cast<QLineEdit*>(w)) texts << e->text();
      if (auto* c = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < c->count(); ++i) texts << c->itemText(i) << c->itemData(i, Qt::ToolTipRole).toString();
      }
      for (const QString& t : texts) QVERIFY2(!HasChinese(t), qPrintable(t));
    }
  }
};

}  // namespace

QTEST_MAIN(Languages)
#include "languages_test.moc"
