// The hyperlink label: its address rules, failure texts and fitting, and the real label on the
// offscreen platform with a desktop that answers with chosen result codes; the system's desktop
// with openers that succeed and fail.
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "ui/DialogBuilder.h"
#include "ui/HyperLink.h"
#include "ui/QtDesktop.h"
#include "ui/QtUi.h"
#include "tests/ui/QtTestHelpers.h"

using hyperlink::Color;

namespace {

// Answers at once, inside the call: OpenDocument always with kOpened, and OpenUrl with result
// after recording the address, so a click's outcome can be checked as soon as Click returns. Beep
// only counts.
class FakeDesktop : public Desktop {
 public:
  void OpenDocument(const std::string&, Done done) override { done(kOpened, std::string()); }
  void OpenUrl(const std::string& url, Done done) override {
    urls.push_back(url);
    done(result, std::string());
  }
  void Beep() override { ++beeps; }
  int result = kOpened;
  std::vector<std::string> urls;
  int beeps = 0;
};

// A label that records its failure messages instead of showing them.
class RecordingLink : public CHyperLink {
 public:
  using CHyperLink::CHyperLink;
  std::vector<int> shown;
  std::vector<std::string> messages;

 protected:
  // Replaces the label's failure box, so a failing click neither shows a modal box nor waits on
  // one; each failure adds one code and one message.
  void ShowOpenError(int code, const std::string& message) override {
    shown.push_back(code);
    messages.push_back(message);
  }
};

// A folder with an opener program named xdg-open that does what its script says, first on PATH
// while it lives.
class FakeOpener {
 public:
  // Saves PATH, writes the script under a shell header as an executable owned by the test, and
  // puts its folder first on PATH so that this xdg-open is found; the destructor restores the
  // saved PATH before the folder is removed.
  explicit FakeOpener(const QString& script) : path_(qgetenv("PATH")) {
    const QString file = dir_.filePath(QStringLiteral("xdg-open"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(("#!/bin/sh\n" + script + "\n").toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // For a folder /tmp/a and a PATH of /usr/bin, PATH becomes /tmp/a:/usr/bin.
    qputenv("PATH", (dir_.path() + ":").toUtf8() + path_);
  }
  ~FakeOpener() { qputenv("PATH", path_); }
  QString folder() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  QByteArray path_;
};

// The colour the label paints its text in, as the palette holds it for the label's foreground
// role.
Color ColorOf(const QWidget& w) {
  const QColor c = w.palette().color(w.foregroundRole());
  return hyperlink::Rgb(c.red(), c.green(), c.blue());
}

// The application's active highlight colour, which a label left at its default hover colour or
// given kSystemHighlight hovers in.
Color Highlight() {
  const QColor c = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
  return hyperlink::Rgb(c.red(), c.green(), c.blue());
}

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
  // Buttons are marked as held only for a press; a release names its button with none held, as a
  // real release does. sendEvent delivers the event before it returns.
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

void Click(QWidget* w) {
  // (1, 1) lies inside the label, so both the press and the release land on it.
  Send(w, QEvent::MouseButtonPress, QPoint(1, 1), Qt::LeftButton);
  Send(w, QEvent::MouseButtonRelease, QPoint(1, 1), Qt::LeftButton);
}

// The size one line of text takes in the label's font, which is the size fitting is expected to
// give the label.
QSize TextSize(const QLabel& label, const QString& text) {
  return QFontMetrics(label.font()).size(Qt::TextSingleLine, text);
}

}  // namespace

class HyperLinkTest : public QObject {
  Q_OBJECT

 private slots:
  void webAddresses_data();
  void webAddresses();
  void failureTexts();
  void fitRect_data();
  void fitRect();

  void attachTakesTheTextAsAddressAndFitsToIt();
  void fitsToTheTextNotTheAddress();
  void hoverInAndOut();
  void successfulClickMarksVisited();
  void failedClickBeepsExplainsAndClearsVisited();
  void refusedAddressIsNeverHandedOn();
  void desktopTellsWhatTheOpenerAnswered();
  void failingOpenerIsExplained();
  void failureMessageBox();
  void setters();
  void mainWindowLabelIsALinkDrivenThroughUiOps();

 private:
  // The parent of the labels the tests create; it outlives the local labels of each test.
  QWidget parent_;
};

void HyperLinkTest::webAddresses_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("url");  // empty: refused
  QTest::newRow("http") << "http://www.example.com/a?b=1" << "http://www.example.com/a?b=1";
  QTest::newRow("https upper case") << "HTTPS://Example.COM" << "HTTPS://Example.COM";
  QTest::newRow("bare host") << "www.example.com" << "http://www.example.com";
  QTest::newRow("host with port and path") << "example.com:8080/x" << "http://example.com:8080/x";
  QTest::newRow("template text") << "url" << "http://url";
  QTest::newRow("empty") << "" << "";
  QTest::newRow("local file") << "/etc/passwd" << "";
  QTest::newRow("file scheme") << "file:///etc/passwd" << "";
  QTest::newRow("other scheme") << "ftp://example.com" << "";
  QTest::newRow("script") << "javascript:alert(1)" << "";
  QTest::newRow("mail") << "mailto:a@example.com" << "";
  QTest::newRow("option-like") << "-rf" << "";
  QTest::newRow("home") << "~/x" << "";
  QTest::newRow("windows path") << "C:\\x.exe" << "";
  QTest::newRow("quote") << "example.com\"x" << "";
  QTest::newRow("blank") << "example.com x" << "";
  QTest::newRow("no host") << "http:///etc/passwd" << "";
  QTest::newRow("scheme only") << "https://" << "";
  QTest::newRow("bad port") << "example.com:80x" << "";
}

void HyperLinkTest::webAddresses() {
  QFETCH(QString, address);
  QFETCH(QString, url);
  std::string out;
  const bool ok = hyperlink::ToWebAddress(address.toStdString(), out);
  QCOMPARE(ok, !url.isEmpty());
  // out is compared only when the address was accepted.
  if (ok) QCOMPARE(QString::fromStdString(out), url);
}

void HyperLinkTest::failureTexts() {
  // The message names the address, and gives the opener's reason where it has one, else the
  // text of its code.
  const std::string prefix = "无法打开网址 http://a.example：\n\n";
  // Fixes the address, so each check varies only the code and the reason.
  const auto message = [](int code, const std::string& reason = std::string()) {
    return hyperlink::OpenErrorMessage(code, "http://a.example", reason);
  };
  QCOMPARE(message(2), prefix + "The specified file was not found.");
  // The text for code 26 ends in a blank, which is kept.
  QCOMPARE(message(26), prefix + "A sharing violation occurred. ");
  // A code without a text of its own is named by its number.
  QCOMPARE(message(7), prefix + "Unknown Error (7) occurred.");
  QCOMPARE(message(-1), prefix + "Unknown Error (-1) occurred.");
  // A reason from the opener replaces the text of the code.
  QCOMPARE(message(31, "xdg-open: no method available"), prefix + "xdg-open: no method available");
  // In English both the prefix and its colon change; the language is set back to Chinese so later
  // tests find the texts they expect.
  text::SetCurrent(text::Lang::En);
  QCOMPARE(message(2), std::string("Unable to open hyperlink http://a.example:\n\n"
                                   "The specified file was not found."));
  text::SetCurrent(text::Lang::Zh);
  QCOMPARE(hyperlink::OpenErrorText(31),
           std::string("There is no application associated\nwith the given filename extension."));
  QCOMPARE(hyperlink::OpenErrorText(Desktop::kRefused),
           std::string("The operating system denied\naccess to the specified file."));
}

// The align column is turned into the two flags that FitRect takes in the check below.
void HyperLinkTest::fitRect_data() {
  QTest::addColumn<QRect>("label");
  QTest::addColumn<QSize>("text");
  QTest::addColumn<int>("align");  // 0 left, 1 centre, 2 right
  QTest::addColumn<bool>("vcentred");
  QTest::addColumn<QRect>("fitted");
  // Left alignment keeps the top-left corner and takes the text's size. Right: x = 10 + 100 - 30 =
  // 80. Centred, each side moves in by (label - text) / 2 rounded toward zero: 71 / 2 = 35 leaves
  // a width of 101 - 70 = 31, and (17 - 12) / 2 = 2 gives y 22 and height 13; when the rect grows,
  // -9 / 2 = -4 gives x 6 and width 29, and -4 / 2 = -2 gives y 18.
  QTest::newRow("left shrinks") << QRect(10, 20, 100, 16) << QSize(30, 12) << 0 << false << QRect(10, 20, 30, 12);
  QTest::newRow("left grows") << QRect(10, 20, 20, 8) << QSize(30, 12) << 0 << false << QRect(10, 20, 30, 12);
  QTest::newRow("right") << QRect(10, 20, 100, 16) << QSize(30, 12) << 2 << false << QRect(80, 20, 30, 12);
  QTest::newRow("centre odd") << QRect(10, 20, 101, 17) << QSize(30, 12) << 1 << true << QRect(45, 22, 31, 13);
  QTest::newRow("centre grows both sides") << QRect(10, 20, 21, 8) << QSize(30, 12) << 1 << true
                                           << QRect(6, 18, 29, 12);
}

void HyperLinkTest::fitRect() {
  QFETCH(QRect, label);
  QFETCH(QSize, text);
  QFETCH(int, align);
  QFETCH(bool, vcentred);
  QFETCH(QRect, fitted);
  QCOMPARE(hyperlink::FitRect(label, text, align == 1, align == 2, vcentred), fitted);
}

// After attach, the label's text becomes its address and tooltip, it is underlined with a hand
// cursor, and it is resized to its text at the same top-left corner.
void HyperLinkTest::attachTakesTheTextAsAddressAndFitsToIt() {
  FakeDesktop desktop;
  CHyperLink link(&parent_, &desktop);
  link.setText(QStringLiteral("url"));
  link.setAlignment(Qt::AlignLeft | Qt::AlignTop);  // as the layout's labels are
  link.setGeometry(40, 50, 200, 30);
  link.AttachToLabel();
  QCOMPARE(link.GetLinkAddress(), QStringLiteral("url"));
  QCOMPARE(link.toolTip(), QStringLiteral("url"));
  QVERIFY(link.font().underline());
  QCOMPARE(link.geometry(), QRect(QPoint(40, 50), TextSize(link, "url")));
  QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
  QCOMPARE(ColorOf(link), hyperlink::Rgb(0, 0, 238));
  QCOMPARE(link.GetLinkColor(), Color(0x00EE0000));
  QCOMPARE(link.GetVisitedColor(), Color(0x008B1A55));
  QCOMPARE(link.GetHoverColor(), Highlight());

  CHyperLink empty(&parent_, &desktop);  // no text: the address is shown
  empty.SetLinkAddress(QStringLiteral("www.example.com"));
  empty.AttachToLabel();
  QCOMPARE(empty.text(), QStringLiteral("www.example.com"));
}

// After attach, a new text refits the label, while a longer address set separately changes only
// the tooltip; a width smaller than the address's advance shows that the fit follows the text.
void HyperLinkTest::fitsToTheTextNotTheAddress() {
  FakeDesktop desktop;
  CHyperLink link(&parent_, &desktop);
  link.setText(QStringLiteral("url"));
  link.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  link.setGeometry(5, 6, 92, 8);
  link.AttachToLabel();
  const QString text = QStringLiteral("www.例子.com");
  const QString address = QStringLiteral("https://www.example.com/a/much/longer/address");
  link.setText(text);
  link.SetLinkAddress(address);
  QCOMPARE(link.text(), text);
  QCOMPARE(link.geometry(), QRect(QPoint(5, 6), TextSize(link, text)));
  QVERIFY(link.width() < QFontMetrics(link.font()).horizontalAdvance(address));
  QCOMPARE(link.toolTip(), address);
}

void HyperLinkTest::hoverInAndOut() {
  FakeDesktop desktop;
  CHyperLink link(&parent_, &desktop);
  link.setText(QStringLiteral("www.example.com"));
  link.AttachToLabel();
  // The hover colour differs from the defaults, so the painted colour tells hovering from not
  // hovering.
  link.SetLinkColors(hyperlink::kLinkColor, hyperlink::kVisitedColor, hyperlink::Rgb(1, 2, 3));

  Send(&link, QEvent::MouseMove, QPoint(2, 2));
  QVERIFY(link.IsHovering());
  QCOMPARE(ColorOf(link), hyperlink::Rgb(1, 2, 3));
  Send(&link, QEvent::MouseMove, QPoint(3, 3));  // still inside: nothing changes
  QVERIFY(link.IsHovering());
  Send(&link, QEvent::MouseMove, QPoint(link.width() + 5, 2));  // outside the label
  QVERIFY(!link.IsHovering());
  QCOMPARE(ColorOf(link), hyperlink::kLinkColor);

  // Hover again; a Leave event on its own must then end the hover.
  Send(&link, QEvent::MouseMove, QPoint(2, 2));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&link, &leave);
  QVERIFY(!link.IsHovering());
  QCOMPARE(ColorOf(link), hyperlink::kLinkColor);
}

void HyperLinkTest::successfulClickMarksVisited() {
  FakeDesktop desktop;
  // 42 is above 32, so it counts as a success.
  desktop.result = 42;
  RecordingLink link(&parent_, &desktop);
  link.setText(QStringLiteral("www.example.com"));
  link.AttachToLabel();
  Send(&link, QEvent::MouseMove, QPoint(2, 2));
  Click(&link);
  QCOMPARE(desktop.urls, std::vector<std::string>{"http://www.example.com"});
  QVERIFY(link.IsVisited());
  QCOMPARE(ColorOf(link), link.GetHoverColor());  // the pointer is still over it
  Send(&link, QEvent::MouseMove, QPoint(-3, 2));
  // Once the pointer leaves, the label paints in the visited colour.
  QCOMPARE(ColorOf(link), hyperlink::Rgb(85, 26, 139));
  QVERIFY(link.shown.empty());
  QCOMPARE(desktop.beeps, 0);
}

void HyperLinkTest::failedClickBeepsExplainsAndClearsVisited() {
  FakeDesktop desktop;
  RecordingLink link(&parent_, &desktop);
  link.setText(QStringLiteral("https://example.com"));
  link.AttachToLabel();
  link.MarkVisited(1);
  // Every code up to 32, 0 included, is a failure: each click shows its code once and beeps, and
  // the visited mark set above is cleared.
  for (int code : {2, 26, 7, 32, 0}) {
    desktop.result = code;
    Click(&link);
  }
  QCOMPARE(link.shown, (std::vector<int>{2, 26, 7, 32, 0}));
  QCOMPARE(desktop.beeps, 5);
  QVERIFY(!link.IsVisited());
  desktop.result = 33;  // the first value above 32 is a success
  Click(&link);
  QVERIFY(link.IsVisited());
  QCOMPARE(link.shown.size(), size_t(5));

  // A press outside or with another button is no click.
  Send(&link, QEvent::MouseButtonRelease, QPoint(1, 1), Qt::RightButton);
  // Five failing clicks and one success; the right-button release adds nothing.
  QCOMPARE(desktop.urls.size(), size_t(6));
}

// The address fails the web address rules, so the desktop is never asked: the label shows kRefused
// and beeps once.
void HyperLinkTest::refusedAddressIsNeverHandedOn() {
  FakeDesktop desktop;
  RecordingLink link(&parent_, &desktop);
  link.setText(QStringLiteral("support"));
  link.SetLinkAddress(QStringLiteral("file:///etc/passwd"));
  link.AttachToLabel();
  Click(&link);
  QVERIFY(desktop.urls.empty());
  QCOMPARE(link.shown, std::vector<int>{Desktop::kRefused});
  QCOMPARE(desktop.beeps, 1);
  int result = 0;
  // OpenLink refuses a local path the same way and answers through its callback before it returns.
  link.OpenLink(QStringLiteral("/usr/bin/xterm"),
                [&result](int r, const std::string&) { result = r; });
  QCOMPARE(result, Desktop::kRefused);
}

// What xdg-open answers decides: status 0 opened, any other status (3: "no method available")
// or an opener that cannot be started is a failure with its reason. The answer comes when the
// opener ends, without holding up the window; the file is handed on as a whole path.
void HyperLinkTest::desktopTellsWhatTheOpenerAnswered() {
  struct Case {
    const char* what;
    QString script;  // empty: no opener on PATH at all
    bool document;
    int result;
    std::string reason;
  };
  // The last script exits 9 unless its argument equals the working folder's physical path followed
  // by /help.pdf, so kOpened shows that the relative name goes out as a whole path; exit 4 with
  // nothing written gets a reason built from the status.
  const Case cases[] = {
      {"a link that opens", "exit 0", false, Desktop::kOpened, ""},
      {"no method available",
       "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", false,
       Desktop::kNoApplication, "xdg-open: no method available for opening 'https://example.com/a'"},
      {"a silent failure", "exit 4", true, Desktop::kNoApplication, "xdg-open: exit status 4"},
      {"the manual, as a whole path", "[ \"$1\" = \"$(pwd -P)/help.pdf\" ] || exit 9", true,
       Desktop::kOpened, ""},
  };
  // Each case makes its own opener, so PATH is restored at the end of each pass, and the desktop
  // is created while that case's opener comes first on PATH.
  for (const Case& c : cases) {
    FakeOpener opener(c.script);
    ui::QtDesktop desktop;
    int result = -1;
    std::string reason;
    // -1 marks that no answer has come yet; QTRY runs the event loop until the opener ends and the
    // callback fills both values.
    const Desktop::Done done = [&](int r, const std::string& why) {
      result = r;
      reason = why;
    };
    if (c.document) desktop.OpenDocument("help.pdf", done);
    else desktop.OpenUrl("https://example.com/a", done);
    QTRY_VERIFY2_WITH_TIMEOUT(result != -1, c.what, kEventTimeoutMs);
    QVERIFY2(result == c.result, c.what);
    QCOMPARE(reason, c.reason);
  }
  // The opener's name is found nowhere, so it cannot start; this is reported as kNoApplication
  // with a reason that begins with that name and a colon.
  ui::QtDesktop missing(QStringLiteral("tesmar-no-such-opener"));
  int result = -1;
  std::string reason;
  missing.OpenUrl("https://example.com", [&](int r, const std::string& why) {
    result = r;
    reason = why;
  });
  QTRY_VERIFY_WITH_TIMEOUT(result != -1, kEventTimeoutMs);
  QCOMPARE(result, Desktop::kNoApplication);
  QVERIFY2(reason.rfind("tesmar-no-such-opener: ", 0) == 0, reason.c_str());
}

// The label on the system's desktop, whose opener fails: the box names the address and gives
// the opener's reason.
void HyperLinkTest::failingOpenerIsExplained() {
  FakeOpener opener(QStringLiteral("echo 'xdg-open: no method available' >&2; exit 3"));
  // No desktop is passed, so the label uses the system's desktop and the answer comes later, which
  // QTRY waits for.
  RecordingLink link(&parent_);
  link.setText(QStringLiteral("www.example.com"));
  link.AttachToLabel();
  Click(&link);
  QTRY_COMPARE_WITH_TIMEOUT(link.shown.size(), size_t(1), kEventTimeoutMs);
  QCOMPARE(link.shown[0], Desktop::kNoApplication);
  QCOMPARE(link.messages[0],
           std::string("无法打开网址 http://www.example.com：\n\nxdg-open: no method available"));
  QVERIFY(!link.IsVisited());
}

void HyperLinkTest::failureMessageBox() {
  FakeDesktop desktop;
  desktop.result = 26;
  CHyperLink link(&parent_, &desktop);
  link.setText(QStringLiteral("www.example.com"));
  link.AttachToLabel();
  SeenBox box;
  // A plain label shows its failure in a real box; CloseNextMessageBox is armed before the click,
  // and its timer fires once the modal box runs its loop, reading the box and closing it.
  CloseNextMessageBox(box);
  Click(&link);
  QVERIFY(box.seen);
  QCOMPARE(box.text, QStringLiteral("无法打开网址 http://www.example.com：\n\nA sharing violation occurred. "));
  QCOMPARE(box.icon, QMessageBox::Warning);
  QCOMPARE(box.title, QStringLiteral("hyperlink_test"));  // the executable's name
}

void HyperLinkTest::setters() {
  FakeDesktop desktop;
  CHyperLink link(&parent_, &desktop);
  link.setText(QStringLiteral("url"));
  link.SetUnderlined(0);  // before attach: only stored
  link.AttachToLabel();
  QVERIFY(!link.font().underline());
  link.SetUnderlined(1);
  QVERIFY(link.font().underline());

  // kSystemHighlight as the hover colour reads back as the palette's highlight; the painted colour
  // stays the link colour until MarkVisited switches it to the visited one.
  link.SetLinkColors(hyperlink::Rgb(9, 9, 9), hyperlink::Rgb(8, 8, 8), hyperlink::kSystemHighlight);
  QCOMPARE(link.GetHoverColor(), Highlight());
  QCOMPARE(ColorOf(link), hyperlink::Rgb(9, 9, 9));
  link.MarkVisited(1);
  QCOMPARE(ColorOf(link), hyperlink::Rgb(8, 8, 8));

  // With fitting off, a new address leaves the set size alone; turning fitting back on refits the
  // label to its text at once.
  link.SetFitToText(0);
  link.setGeometry(0, 0, 300, 40);
  link.SetLinkAddress(QStringLiteral("www.example.com"));
  QCOMPARE(link.size(), QSize(300, 40));  // no fitting when it is off
  link.SetFitToText(1);
  QCOMPARE(link.size(), TextSize(link, "url"));

  link.SetHandCursor(QCursor(Qt::CrossCursor));
  QCOMPARE(link.cursor().shape(), Qt::CrossCursor);
  link.SetHandCursor(std::nullopt);  // none loads the hand again
  QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
}

void HyperLinkTest::mainWindowLabelIsALinkDrivenThroughUiOps() {
  QWidget window;
  // Building the main dialog already makes the website control an attached link whose address is
  // its template text.
  const ui::BuiltDialog built = ui::BuildDialog(res::MainDialog(), &window);
  auto* link = qobject_cast<CHyperLink*>(built.controls.at(res::IDC_WEBSITE));
  QVERIFY(link);
  QVERIFY(link->IsAttached());
  QCOMPARE(link->GetLinkAddress(), QStringLiteral("url"));
  QVERIFY(link->font().underline());
  const QPoint corner = link->pos();

  // What the support information reader does with a WebSite value.
  ui::QtUi ops(&window, built);
  // These are the calls a WebSite value leads to; after them the link keeps its corner and is
  // refitted to the new text.
  ops.SetText(res::IDC_WEBSITE, "www.example.com");
  ops.SetLinkAddress(res::IDC_WEBSITE, "www.example.com");
  ops.SetUnderlined(res::IDC_WEBSITE, false);
  QCOMPARE(link->GetLinkAddress(), QStringLiteral("www.example.com"));
  QCOMPARE(link->toolTip(), QStringLiteral("www.example.com"));
  QVERIFY(!link->font().underline());
  QCOMPARE(link->geometry(), QRect(corner, TextSize(*link, "www.example.com")));
}

QTEST_MAIN(HyperLinkTest)
#include "hyperlink_test.moc"
