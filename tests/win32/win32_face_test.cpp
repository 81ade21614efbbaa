// The Windows face under Wine, in a virtual display: the real main window, about box and module
// type dialog built from the layout tables over the real dialog logic, driven with window
// messages (clicks, selections, typed text, keys) and read back with the controls' own messages.
// Modal boxes and dialogs are answered from a thread timer, which their own message loops run.
#include <gtest/gtest.h>

#include "win32/Win32Api.h"

#include <commctrl.h>
#include <dbt.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/AboutDlg.h"
#include "app/HyperLinkRules.h"
#include "app/ProductionDlg.h"
#include "app/TesmarClock.h"
#include "app/TesmarDlg.h"
#include "config/ExeDir.h"
#include "link/Clock.h"
#include "main/Program.h"
#include "res/Icon.h"
#include "res/Layout.h"
#include "res/Menu.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "tests/support/DialogFixture.h"
#include "tests/support/UiOpsCases.h"
#include "tests/support/WindowCases.h"
#include "win32/DialogTemplate.h"
#include "win32/Icon.h"
#include "win32/MainWindow.h"
#include "win32/ProductionWindow.h"
#include "win32/SmallDialogs.h"
#include "win32/Texts.h"
#include "win32/Win32Desktop.h"

namespace {

using win32::FromControl;
using win32::Text;

std::string TextOf(HWND w) {
  wchar_t buffer[1024] = L"";
  GetWindowTextW(w, buffer, 1024);
  return FromControl(buffer);
}

// A window class's name, in capitals (Windows compares them without regard to case).
std::string ClassOf(HWND w) {
  wchar_t buffer[64] = L"";
  GetClassNameW(w, buffer, 64);
  CharUpperW(buffer);
  return FromControl(buffer);
}

std::vector<std::string> Entries(HWND combo) {
  std::vector<std::string> entries;
  const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t buffer[256] = L"";
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer));
    entries.push_back(FromControl(buffer));
  }
  return entries;
}

// The text of the tool that shows for the window, as the tool-tip control holds it.
std::string ToolTipOf(HWND tips, HWND control) {
  wchar_t buffer[1024] = L"";
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = GetParent(control);
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = buffer;
  SendMessageW(tips, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
  return FromControl(buffer);
}

// What the dialog answers for a control's colour request: the brush's colour and the text's.
struct Colours {
  COLORREF background;
  COLORREF text;
};
Colours ColoursOf(HWND dialog, HWND control, UINT request) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetTextColor(dc, RGB(1, 2, 3));
  const auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(dialog, request, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  LOGBRUSH description{};
  if (brush) GetObjectW(brush, sizeof description, &description);
  const Colours colours{brush ? description.lbColor : CLR_INVALID, GetTextColor(dc)};
  DeleteDC(dc);
  return colours;
}

// A place in dialog units as Windows converts it: the corner and the size each on its own.
RECT DialogRect(HWND dialog, int x, int y, int width, int height) {
  RECT corner{x, y, x, y}, size{0, 0, width, height};
  MapDialogRect(dialog, &corner);
  MapDialogRect(dialog, &size);
  return RECT{corner.left, corner.top, corner.left + size.right, corner.top + size.bottom};
}

RECT PlaceOf(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The user choosing an entry of a drop-down list, and typing into a field.
void Choose(HWND combo, int index) {
  SendMessageW(combo, CB_SETCURSEL, index, 0);
  SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
}
void Type(HWND edit, const std::string& text) {
  SendMessageW(edit, EM_SETSEL, 0, -1);
  for (wchar_t c : Text(text)) SendMessageW(edit, WM_CHAR, c, 0);
}

// ---- Answering modal windows --------------------------------------------------------------

struct SeenBox {
  std::string caption, text;
};

// While it lives, a timer of the test's thread looks at its windows every few milliseconds: a
// dialog of a title it was given gets that title's action (once); any other message box is read
// and closed with OK. The modal loops of the boxes and dialogs run the timer.
class Modals {
 public:
  explicit Modals(HWND mainWindow) : main_(mainWindow) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 15, Tick);
  }
  ~Modals() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  void When(const std::string& title, std::function<void(HWND)> action) {
    actions_[Text(title)] = std::move(action);
  }
  bool Done(const std::string& title) const { return actions_.count(Text(title)) == 0; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const SeenBox& b : boxes) texts.push_back(b.text);
    return texts;
  }

  std::vector<SeenBox> boxes;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current_) EnumThreadWindows(GetCurrentThreadId(), Look, 0);
  }
  static BOOL CALLBACK Look(HWND w, LPARAM) {
    Modals& self = *current_;
    if (w == self.main_ || !IsWindowVisible(w) || !IsWindowEnabled(w) || ClassOf(w) != "#32770")
      return TRUE;
    wchar_t title[256] = L"";
    GetWindowTextW(w, title, 256);
    auto action = self.actions_.find(title);
    if (action != self.actions_.end()) {
      auto act = std::move(action->second);
      self.actions_.erase(action);
      act(w);
      return FALSE;
    }
    if (HWND text = GetDlgItem(w, 0xFFFF)) {  // a message box: its text, then OK
      self.boxes.push_back({FromControl(title), TextOf(text)});
      PostMessageW(w, WM_COMMAND, res::IDOK, 0);
      return FALSE;
    }
    return TRUE;
  }

  static Modals* current_;
  HWND main_;
  UINT_PTR timer_ = 0;
  std::map<std::wstring, std::function<void(HWND)>> actions_;
};
Modals* Modals::current_ = nullptr;

// A desktop that records what it is asked and answers as told.
struct FakeDesktop : Desktop {
  int urlResult = kOpened;
  std::vector<std::string> urls, documents;
  int beeps = 0;
  bool opens = true;
  void OpenDocument(const std::string& path, Done done) override {
    documents.push_back(path);
    done(opens ? kOpened : 2, std::string());
  }
  void OpenUrl(const std::string& url, Done done) override {
    urls.push_back(url);
    done(urlResult, std::string());
  }
  void Beep() override { ++beeps; }
};

// ---- The fixture: the main window over the real dialog, on a private folder ---------------

class Face : public ::testing::Test, public FilesFolder {
 protected:
  FakePorts ports;
  FakeDesktop desktop;
  std::unique_ptr<win32::MainWindow> window;
  std::unique_ptr<CTesmarDlg> dlg;
  std::unique_ptr<Modals> modals;

  void SetUp() override { Build(); }

  // The window, built afresh (and the dialog with it, by Start).
  void Build() {
    dlg.reset();
    modals.reset();
    window = std::make_unique<win32::MainWindow>(&desktop);
    ASSERT_TRUE(window->Create());
    window->SetFilesDir(dir.path());
    modals = std::make_unique<Modals>(window->hwnd());
  }
  // The dialog over the window, routed as the program routes it, started and shown.
  void Start() {
    DlgServices s;
    s.ui = &window->ui();
    s.dispatcher = &window->dispatcher();
    s.ports = &ports;
    s.desktop = &desktop;
    s.exeDir = dir.path();
    dlg = std::make_unique<CTesmarDlg>(s);
    program::RouteCommands(*window, *dlg);
    dlg->InitDialog();
    window->Show();
  }
  HWND Control(int id) { return window->control(id); }
  std::string Shown(int id) { return TextOf(Control(id)); }
  std::string Selected(int id) { return window->ui().SelectedText(id); }
  // Handles the thread's messages as the window's loop does, for a few turns and then until the
  // condition holds, or ms have passed: only a fault reaches the deadline, however busy the
  // machine.
  bool Pump(const std::function<bool()>& done = [] { return true; }, int turns = 10,
            int ms = 60000) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(ms);
    for (int turn = 0; GetTickCount64() < deadline; ++turn) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) window->Handle(m);
      if (turn >= turns && done()) return true;
      Sleep(2);
    }
    return done();
  }
  // What a desktop answered to a document opened, and whether on the window's thread.
  struct Opened {
    int result = 0;
    std::string reason = "(none)";
    bool onWindowThread = false;
  };
  // Opens the document through the system and handles the window's messages until the answer
  // comes (a still running opener is taken for a good one only after the watch).
  Opened OpenAndWait(win32::Win32Desktop& system, const std::string& document) {
    Opened o;
    system.OpenDocument(document, [&](int r, const std::string& why) {
      o.result = r;
      o.reason = why;
      o.onWindowThread = window->dispatcher().OnUiThread();
    });
    Pump([&] { return o.result != 0; });
    return o;
  }
  // A menu command, as the menu sends it once it has closed.
  void Command(int id) {
    PostMessageW(window->hwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    Pump();
  }
  // The starting files, with support information whose copyright the about box shows.
  void PutStartingFiles() {
    FilesFolder::PutStartingFiles();
    Put("Company.ini", "Company=X\r\nTelephone=+86\r\nWebSite=www.example.com\r\n"
                       "CopyRight=\xB0\xE6\xC8\xA8\xCB\xF9\xD3\xD0\r\n");  // 版权所有
  }
};

// ---- The window as laid out -----------------------------------------------------------------

TEST_F(Face, EveryControlStandsAsTheLayoutSays) {
  window->Show();
  const HWND dialog = window->hwnd();
  const std::vector<HWND>& controls = window->ui().windows();
  ASSERT_EQ(controls.size(), std::size(windowcases::kLayout));
  for (size_t i = 0; i < controls.size(); ++i) {
    const windowcases::Row& r = windowcases::kLayout[i];
    const HWND w = controls[i];
    SCOPED_TRACE("row " + std::to_string(i) + " id " + std::to_string(r.id));
    ASSERT_TRUE(IsWindow(w));
    if (r.id >= 0) {
      EXPECT_EQ(w, Control(r.id));
    }
    EXPECT_EQ(GetDlgCtrlID(w), r.id);
    std::wstring wantClass = win32::ClassOf(r.kind).name;
    CharUpperW(&wantClass[0]);
    EXPECT_EQ(ClassOf(w), FromControl(wantClass));
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    EXPECT_EQ((style & WS_TABSTOP) != 0, r.tabStop);
    EXPECT_EQ(IsWindowVisible(w) != FALSE, r.kind != windowcases::Kind::ProgressBar);
    EXPECT_TRUE(IsWindowEnabled(w));
    if (r.kind == windowcases::Kind::SortedDropDown) {
      EXPECT_TRUE(style & CBS_SORT);
    }
    if (r.kind == windowcases::Kind::ReadOnlyEdit) {
      EXPECT_TRUE(style & ES_READONLY);
    }
    if (r.kind == windowcases::Kind::DefaultButton) {
      EXPECT_EQ(style & 0x0F, BS_DEFPUSHBUTTON);
    }

    const bool list = r.kind == windowcases::Kind::DropDown ||
                      r.kind == windowcases::Kind::SortedDropDown;
    if (!list && r.kind != windowcases::Kind::Icon) {
      EXPECT_EQ(TextOf(w), r.text);
    }
    // In dialog units converted by Windows itself. A closed list is one line high; a fixed
    // caption may grow to its text; the link label takes the size of its text.
    const RECT want = DialogRect(dialog, r.x, r.y, r.width, r.height);
    const RECT got = PlaceOf(w);
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    if (r.kind == windowcases::Kind::Label && r.id < 0) {
      EXPECT_GE(got.right, want.right);
    } else if (!list && r.kind != windowcases::Kind::HyperLink) {
      EXPECT_EQ(got.right, want.right);
      EXPECT_EQ(got.bottom, want.bottom);
    }
  }

  // Tab moves through the tab stops in the layout's order; the focus starts on the port list.
  EXPECT_EQ(GetFocus(), Control(res::IDC_PORT));
  std::vector<int> order;
  HWND next = Control(res::IDC_PORT);
  do {
    order.push_back(GetDlgCtrlID(next));
    next = GetNextDlgTabItem(dialog, next, FALSE);
  } while (next != Control(res::IDC_PORT) && order.size() <= windowcases::kTabOrder.size());
  EXPECT_EQ(order, windowcases::kTabOrder);
}

// The font of each language, and every text within its control at that font: the fixed layout
// must hold the English texts too, and the web link its frame. The Chinese window asks for "宋体"
// as it always has; the English one for the shell's font, which every Windows has (here Wine's
// stand-in), since a replacement for "宋体" may draw Latin letters too wide.
TEST_F(Face, EveryTextFitsItsControlInBothLanguages) {
  struct Shown {
    int id;
    std::vector<text::Id> texts;
  };
  const Shown later[] = {
      {res::IDC_OPEN, {text::Id::ButtonOpen, text::Id::ButtonClose}},
      {res::IDC_PORT_STATUS,
       {text::Id::PortNotOpen, text::Id::PortOpened, text::Id::PortOpenFailed,
        text::Id::PortClosed, text::Id::LineFailed, text::Id::LineSet, text::Id::PortListError}},
      {res::IDC_MODULE_STATUS,
       {text::Id::Searching, text::Id::ModuleFound, text::Id::NoModule, text::Id::ReadOk,
        text::Id::ReadFailed, text::Id::Writing, text::Id::WriteOk, text::Id::WriteFailed,
        text::Id::WriteMayHoldNew, text::Id::SettingsFileLoaded}},
  };
  const struct {
    text::Lang lang;
    const char* face;
  } languages[] = {{text::Lang::Zh, "宋体"}, {text::Lang::En, "MS Shell Dlg 2"}};
  for (const auto& l : languages) {
    text::SetCurrent(l.lang);
    SCOPED_TRACE(l.face);
    Build();
    PutStartingFiles();
    Start();
    const HWND dialog = window->hwnd();
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_EQ(FromControl(font.lfFaceName), l.face);

    const res::DialogDef& def = res::MainDialog();
    const std::vector<HWND>& controls = window->ui().windows();
    // The width that text takes in the control's font, in pixels.
    const auto need = [](HWND w, const std::string& shown) {
      const HFONT f = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
      HDC dc = GetDC(w);
      const HGDIOBJ old = SelectObject(dc, f);
      const std::wstring wide = Text(shown);
      SIZE size{};
      GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
      SelectObject(dc, old);
      ReleaseDC(w, dc);
      return static_cast<int>(size.cx);
    };
    for (size_t i = 0; i < def.controls.size(); ++i) {
      const res::ControlDef& c = def.controls[i];
      const HWND w = controls[i];
      // The room: a button's width less its edges, a frame's less its title's margins, a
      // caption's up to the next control on its row or the edge of its frame, else the width.
      const RECT place = DialogRect(dialog, c.x, c.y, c.width, c.height);
      int room = place.right - place.left;
      if (c.kind == res::Kind::Button || c.kind == res::Kind::DefaultButton) {
        room -= 2 * 3;
      } else if (c.kind == res::Kind::GroupBox) {
        room -= DialogRect(dialog, 0, 0, 2 * 4, 0).right;
      } else if (c.kind == res::Kind::Label && c.id < 0) {
        int right = def.width;
        for (const res::ControlDef& o : def.controls) {
          const bool sameRow = o.y < c.y + c.height && c.y < o.y + o.height;
          if (&o == &c || !sameRow) continue;
          if (o.kind == res::Kind::GroupBox && o.x <= c.x && c.x < o.x + o.width) {
            right = std::min(right, o.x + o.width);
          } else if (o.kind != res::Kind::GroupBox && o.x > c.x) {
            right = std::min(right, o.x);
          }
        }
        room = DialogRect(dialog, c.x, 0, right - c.x, 0).right - place.left;
      }
      std::vector<std::string> texts;
      if (*c.text != '\0' && c.kind != res::Kind::HyperLink) texts.push_back(text::Tr(c.text));
      for (const Shown& s : later)
        if (s.id == c.id)
          for (text::Id t : s.texts) texts.push_back(text::T(t));
      std::tm late{};
      late.tm_year = 99, late.tm_mon = 11, late.tm_mday = 31, late.tm_hour = 23, late.tm_min = 59,
      late.tm_sec = 59;
      if (c.id == res::IDC_DATE) texts.push_back(clocktext::Format(late, clocktext::DateFormat()));
      if (c.id == res::IDC_TIME) texts.push_back(clocktext::Format(late, clocktext::TimeFormat()));
      for (const std::string& t : texts)
        EXPECT_LE(need(w, t), room) << "\"" << t << "\" in control " << c.id;
    }
    // The web link, fitted to its text, stays inside the frame of the support information.
    const RECT frame = DialogRect(dialog, 7, 211, 411, 29);
    const RECT link = PlaceOf(Control(res::IDC_WEBSITE));
    EXPECT_LE(link.right, frame.right - DialogRect(dialog, 0, 0, 2, 0).right)
        << "the link runs over its frame";
  }
  text::SetCurrent(text::Lang::Zh);
}

// The English window's font has no Chinese (Wine's stand-in for the shell's font draws boxes in a
// fresh prefix): a supplier's Chinese name and copyright get a Chinese font that has their
// characters, in the main window and in the about box, and a control whose text becomes English
// again gets the dialog's font back. In the tests' prefix Wine's font links lend the English font
// the stand-in for "宋体", so there the font's character set tells the fault, and the glyphs that
// the font is found to have.
TEST_F(Face, ChineseTextsInTheEnglishWindowGetAFontThatHasTheirCharacters) {
  // The characters of the control's text that its font lacks.
  const auto missing = [](HWND w) {
    const std::wstring shown = Text(TextOf(w));
    HDC dc = GetDC(w);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
    std::vector<WORD> glyphs(shown.size());
    GetGlyphIndicesW(dc, shown.c_str(), static_cast<int>(shown.size()), glyphs.data(),
                     GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    std::wstring lacking;
    for (size_t i = 0; i < shown.size(); ++i)
      if (glyphs[i] == 0xFFFF) lacking += shown[i];
    return FromControl(lacking);
  };
  text::SetCurrent(text::Lang::En);
  Build();
  PutStartingFiles();
  Put("Company.ini", "Company=\xC5\xB7\xCE\xAC\xCE\xDE\xCF\xDF\r\nTelephone=+86\r\n"  // 欧维无线
                     "WebSite=www.example.com\r\nCopyRight=\xB0\xE6\xC8\xA8\xCB\xF9\xD3\xD0\r\n");
  Start();
  const HWND company = Control(res::IDC_COMPANY);
  ASSERT_EQ(TextOf(company), "欧维无线");
  EXPECT_EQ(missing(company), "");
  const auto charSet = [](HWND w) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)), sizeof font, &font);
    return static_cast<int>(font.lfCharSet);
  };
  EXPECT_EQ(charSet(company), GB2312_CHARSET);
  const HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(window->hwnd(), WM_GETFONT, 0, 0));
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(Control(res::IDC_PORT_STATUS), WM_GETFONT, 0, 0)),
            dialogFont);

  std::string copyright = "(no box)", lacking;
  int copyrightCharSet = -1;
  modals->When("About Tesmar", [&](HWND box) {
    copyright = TextOf(GetDlgItem(box, res::IDC_COPYRIGHT));
    lacking = missing(GetDlgItem(box, res::IDC_COPYRIGHT));
    copyrightCharSet = charSet(GetDlgItem(box, res::IDC_COPYRIGHT));
    PostMessageW(box, WM_COMMAND, res::IDOK, 0);
  });
  Command(res::ID_ABOUT);
  EXPECT_EQ(copyright, "版权所有");
  EXPECT_EQ(lacking, "");
  EXPECT_EQ(copyrightCharSet, GB2312_CHARSET);

  window->ui().SetText(res::IDC_COMPANY, "ORV Radio");
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(company, WM_GETFONT, 0, 0)), dialogFont);
  text::SetCurrent(text::Lang::Zh);
}

TEST_F(Face, WindowMenusAndIcon) {
  const HWND dialog = window->hwnd();
  EXPECT_EQ(TextOf(dialog), "ORV-Tesmar");
  RECT client;
  GetClientRect(dialog, &client);
  const RECT want = DialogRect(dialog, 0, 0, 425, 247);
  EXPECT_EQ(client.right, want.right);  // the menu bar took no room from the layout
  EXPECT_EQ(client.bottom, want.bottom);
  const LONG style = GetWindowLongW(dialog, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_NE(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0), 0);

  // The menu bar from the menu table, and the about item at the end of the system menu.
  HMENU bar = GetMenu(dialog);
  ASSERT_EQ(GetMenuItemCount(bar), static_cast<int>(std::size(windowcases::kMenus)));
  size_t item = 0;
  for (int m = 0; m < GetMenuItemCount(bar); ++m) {
    wchar_t text[64] = L"";
    GetMenuStringW(bar, m, text, 64, MF_BYPOSITION);
    EXPECT_EQ(FromControl(text), windowcases::kMenus[m]);
    HMENU popup = GetSubMenu(bar, m);
    for (int k = 0; k < GetMenuItemCount(popup); ++k, ++item) {
      if (GetMenuState(popup, k, MF_BYPOSITION) & MF_SEPARATOR) {
        --item;
        continue;
      }
      ASSERT_LT(item, std::size(windowcases::kMenuItems));
      GetMenuStringW(popup, k, text, 64, MF_BYPOSITION);
      // A shortcut stands after a tab.
      const windowcases::MenuItemCase& shown = windowcases::kMenuItems[item];
      EXPECT_EQ(FromControl(text), std::string(shown.text) +
                                       (shown.shortcut ? std::string("\t") + shown.shortcut : ""));
      EXPECT_EQ(static_cast<int>(GetMenuItemID(popup, k)), windowcases::kMenuItems[item].command);
    }
  }
  EXPECT_EQ(item, std::size(windowcases::kMenuItems));
  HMENU system = GetSystemMenu(dialog, FALSE);
  const int last = GetMenuItemCount(system) - 1;
  wchar_t text[64] = L"";
  GetMenuStringW(system, last, text, 64, MF_BYPOSITION);
  EXPECT_EQ(FromControl(text), "关于 Tesmar(&A)...");
  EXPECT_EQ(static_cast<int>(GetMenuItemID(system, last)), res::IDM_ABOUTBOX);
}

TEST(Icon, ExecutableIconHoldsTheImagesOfTheLayoutIcon) {
  win32::Pixels big, small;
  ASSERT_TRUE(win32::ReadXpm(res::MainIcon32(), big));
  ASSERT_TRUE(win32::ReadXpm(res::MainIcon16(), small));
  const std::string want = win32::IcoFile({big, small});
  std::stringstream got;
  got << std::ifstream(GetExeDir() + "Tesmar.ico", std::ios::binary).rdbuf();
  if (got.str() != want) {
    std::ofstream(GetExeDir() + "Tesmar.ico.new", std::ios::binary) << want;
    FAIL() << "res/Tesmar.ico is not made of res/Icon.h's images: copy Tesmar.ico.new from "
           << GetExeDir() << " over it";
  }
  EXPECT_NE(win32::AppIcon(32), nullptr);
  EXPECT_NE(win32::AppIcon(16), nullptr);
}

// ---- Start-up and save ------------------------------------------------------------------------

TEST_F(Face, StartWithoutFilesShowsTheFourBoxesThenTheDefaults) {
  ports.names = {"COM3", "COM1"};
  Start();
  EXPECT_EQ(modals->Texts(), (std::vector<std::string>{"配置文件Type读取错误！", "配置文件File读取错误！",
                                                        "配置文件Tesmar读取错误！",
                                                        "配置文件Company读取错误！"}));
  for (const SeenBox& box : modals->boxes) EXPECT_EQ(box.caption, "错误");
  EXPECT_EQ(Entries(Control(res::IDC_DATABITS)), (std::vector<std::string>{"5", "6", "7", "8"}));
  for (int id : {res::IDC_BAUD, res::IDC_MODULE_BAUD, res::IDC_AIR_RATE}) EXPECT_EQ(Shown(id), "9600");
  EXPECT_EQ(Shown(res::IDC_DATABITS), "8");
  EXPECT_EQ(Shown(res::IDC_PARITY), "None");
  EXPECT_EQ(Shown(res::IDC_STOPBITS), "1");
  // Each port with its device beside its name; the opened list is wide enough for the longest.
  EXPECT_EQ(Entries(Control(res::IDC_PORT)),
            (std::vector<std::string>{"COM3: /dev/COM3", "COM1: /dev/COM1"}));
  EXPECT_GT(SendMessageW(Control(res::IDC_PORT), CB_GETDROPPEDWIDTH, 0, 0),
            PlaceOf(Control(res::IDC_PORT)).right - PlaceOf(Control(res::IDC_PORT)).left);
  EXPECT_EQ(SendMessageW(Control(res::IDC_PORT), CB_GETCURSEL, 0, 0), CB_ERR);
  for (int id : {res::IDC_CHANNEL, res::IDC_FREQ, res::IDC_ADDRESS}) EXPECT_EQ(Shown(id), "0");
  EXPECT_EQ(GetFocus(), Control(res::IDC_PORT));
}

TEST_F(Face, ASaveWritesWhatTheUserChoseAndTheNextStartShowsIt) {
  PutStartingFiles();
  ports.names = {"COM1", "COM10", "COM3"};
  Start();
  EXPECT_TRUE(modals->boxes.empty());
  EXPECT_EQ(Entries(Control(res::IDC_POWER)),
            (std::vector<std::string>{"-1", "2", "5", "8", "11", "14", "17", "20"}));
  Choose(Control(res::IDC_PORT), 2);
  Choose(Control(res::IDC_BAUD), 5);
  Choose(Control(res::IDC_PARITY), 2);
  Choose(Control(res::IDC_POWER), 1);  // "2", which "20" must not shadow
  Type(Control(res::IDC_FREQ), "434.5");
  Type(Control(res::IDC_ADDRESS), "12");
  Command(res::ID_SAVE);
  EXPECT_TRUE(modals->boxes.empty());
  EXPECT_EQ(Get("Tesmar.ini"),
            "SerialPortNum=COM3\r\nSerialPortBaud=38400\r\nSerialPortData=8\r\nSerialPortParity=Odd\r\n"
            "SerialPortStop=1\r\nModuleBaud=9600\r\nModuleParity=None\r\nModuleSpeed=9600\r\n"
            "ModuleChannelNumber=0\r\nModuleCarrierFrequency=434.5\r\nModuleAddress=12\r\n"
            "ModuleTxPower=2\r\n");
  EXPECT_EQ(Get("Company.ini"), "Company=X\r\nTelephone=+86\r\nWebSite=www.example.com\r\n"
                                "CopyRight=\xB0\xE6\xC8\xA8\xCB\xF9\xD3\xD0\r\n");

  Build();
  Start();
  EXPECT_EQ(Shown(res::IDC_PORT), "COM3: /dev/COM3");
  EXPECT_EQ(Shown(res::IDC_BAUD), "38400");
  EXPECT_EQ(Shown(res::IDC_PARITY), "Odd");
  EXPECT_EQ(Shown(res::IDC_POWER), "2");
  EXPECT_EQ(Shown(res::IDC_FREQ), "434.5");
  EXPECT_EQ(Shown(res::IDC_ADDRESS), "12");
  EXPECT_EQ(Shown(res::IDC_WEBSITE), "www.example.com");
}

TEST_F(Face, AFailedSaveShowsTheFileAndTheReasonInItsBox) {
  PutStartingFiles();
  Start();
  ASSERT_TRUE(Block("Tesmar.ini"));
  Command(res::ID_SAVE);
  ASSERT_EQ(modals->boxes.size(), 1u);
  EXPECT_EQ(modals->boxes[0].caption, GetAppName());
  const std::string& text = modals->boxes[0].text;
  EXPECT_EQ(text.rfind("无法保存Tesmar配置文件！\n\n", 0), 0u) << text;
  EXPECT_NE(text.find("Tesmar.ini"), std::string::npos) << text;
}

// ---- The small dialogs ---------------------------------------------------------------------

const char kTypeList[] = " Type = A , B\r\n# list\nType=C\nSelType = B\nOther=1";

TEST_F(Face, ModuleTypeDialogStoresOnEnterAndLeavesTheFileOtherwise) {
  struct Case {
    const char* how;
    std::function<void(HWND)> end;
    const char* file;  // afterwards
  };
  const Case cases[] = {
      {"enter", [](HWND d) { PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0); (void)d; },
       "Type=A,B,C\r\nSelType=C\r\n"},
      {"escape", [](HWND d) { PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0); (void)d; }, kTypeList},
      {"cancel button",
       [](HWND d) { PostMessageW(GetDlgItem(d, res::IDCANCEL), BM_CLICK, 0, 0); }, kTypeList},
      {"close box", [](HWND d) { PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, kTypeList},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Put("Type.ini", kTypeList);
    std::vector<std::string> seen;
    modals->When("模块类型", [&](HWND d) {
      HWND list = GetDlgItem(d, res::IDC_TYPE_LIST);
      seen = Entries(list);
      seen.push_back(TextOf(list));
      seen.push_back(GetFocus() == GetDlgItem(d, res::IDOK) ? "focus on OK" : "focus elsewhere");
      Choose(list, 2);
      c.end(d);
    });
    Command(res::ID_MODULE_TYPE);
    EXPECT_TRUE(modals->Done("模块类型"));
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C", "B", "focus on OK"}));
    EXPECT_EQ(Get("Type.ini"), c.file);
    EXPECT_TRUE(IsWindowEnabled(window->hwnd()));
  }
}

TEST_F(Face, AboutBoxFromTheMenuAndFromTheSystemMenu) {
  PutStartingFiles();
  Start();
  const std::function<void()> opens[] = {
      [this] { Command(res::ID_ABOUT); },
      [this] {
        PostMessageW(window->hwnd(), WM_SYSCOMMAND, res::IDM_ABOUTBOX, 0);
        Pump();
      }};
  for (const auto& open : opens) {
    std::string copyright, version, focus;
    modals->When("关于 Tesmar", [&](HWND box) {
      copyright = TextOf(GetDlgItem(box, res::IDC_COPYRIGHT));
      version = TextOf(GetDlgItem(box, res::IDC_ABOUT_VERSION));
      focus = GetFocus() == GetDlgItem(box, res::IDOK) ? "OK" : "elsewhere";
      PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);  // Enter closes the box
    });
    open();
    EXPECT_TRUE(modals->Done("关于 Tesmar"));
    EXPECT_EQ(copyright, "版权所有");
    EXPECT_EQ(version, std::string("Tesmar ") + ProgramVersion() + " 版");
    EXPECT_EQ(focus, "OK");
  }
}

// ---- The main window's keys, close and thread --------------------------------------------------

// Enter presses the button of the focused control's group and leaves the focus where it is; a
// disabled button is not pressed. Escape does nothing, and neither closes the window.
TEST_F(Face, EnterPressesTheButtonOfTheFocusedGroup) {
  std::vector<int> pressed;
  for (int id : {res::IDC_OPEN, res::IDC_REFRESH, res::IDC_READ_INFO, res::IDC_READ_SETTINGS,
                 res::IDC_WRITE})
    window->SetHandler(id, [&pressed, id] { pressed.push_back(id); });
  window->Show();
  for (const windowcases::EnterCase& c : windowcases::kEnter) {
    SCOPED_TRACE(c.focused);
    const HWND target = Control(c.focused);
    SetFocus(target);
    pressed.clear();
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) PostMessageW(target, WM_KEYDOWN, key, 0);
    Pump();
    ASSERT_TRUE(IsWindow(window->hwnd()));
    EXPECT_EQ(pressed, std::vector<int>{c.pressed});
    EXPECT_EQ(GetFocus(), target);
  }
  pressed.clear();
  window->ui().Enable(res::IDC_WRITE, false);
  SetFocus(Control(res::IDC_FREQ));
  PostMessageW(Control(res::IDC_FREQ), WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(window->hwnd(), WM_KEYDOWN, VK_RETURN, 0);  // the window itself: no group
  Pump();
  EXPECT_EQ(pressed, std::vector<int>{});
}

// Every button has its letter, and 文件 > 退出 (Ctrl+Q) closes the window as its close box does.
TEST_F(Face, MnemonicsPressTheirButtonsAndQuitCloses) {
  std::vector<int> pressed;
  for (int id : {res::IDC_OPEN, res::IDC_REFRESH, res::IDC_READ_INFO, res::IDC_READ_SETTINGS,
                 res::IDC_WRITE})
    window->SetHandler(id, [&pressed, id] { pressed.push_back(id); });
  int closed = 0;
  window->SetCloseHandler([&closed] { ++closed; });
  window->Show();
  SetFocus(Control(res::IDC_PORT));
  const struct {
    wchar_t letter;
    int button;
  } keys[] = {{L'r', res::IDC_REFRESH}, {L'o', res::IDC_OPEN}, {L'i', res::IDC_READ_INFO},
              {L'd', res::IDC_READ_SETTINGS}, {L'w', res::IDC_WRITE}};
  for (const auto& k : keys) {
    pressed.clear();
    // Alt and the letter, as the keyboard sends it.
    PostMessageW(GetFocus(), WM_SYSCHAR, k.letter, 1L << 29);
    Pump();
    EXPECT_EQ(pressed, std::vector<int>{k.button}) << char(k.letter);
  }
  // Ctrl+Q, as the keyboard's state has it when the key comes.
  const HWND w = window->hwnd();
  BYTE state[256] = {};
  ASSERT_TRUE(GetKeyboardState(state));
  state[VK_CONTROL] = 0x80;
  SetKeyboardState(state);
  PostMessageW(GetFocus(), WM_KEYDOWN, 'Q', 0);
  Pump();
  state[VK_CONTROL] = 0;
  SetKeyboardState(state);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(closed, 1);
}

TEST_F(Face, ClosingRunsTheCloseHandlerOnceAndTakesTheWindowAway) {
  int closed = 0;
  window->SetCloseHandler([&closed] { ++closed; });
  window->Show();
  const HWND w = window->hwnd();
  SendMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(window->hwnd(), nullptr);
  EXPECT_EQ(closed, 1);
}

TEST_F(Face, WorkPostedFromAnotherThreadRunsInOrderOnTheWindowsThread) {
  const std::vector<std::string> faults = uiopscases::PostedWorkFaults(
      window->dispatcher(), [this](const std::function<bool()>& done) { return Pump(done); });
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// ---- The controls behind UiOps ------------------------------------------------------------------

// Read, Write and Open keep the focus through their exchange, as uiopscases::FocusFaults says.
TEST_F(Face, FocusStaysWithTheLockedButton) {
  window->Show();
  const std::vector<std::string> faults = uiopscases::FocusFaults(
      window->ui(), [this](int id) { SetFocus(Control(id)); },
      [this] {
        const HWND f = GetFocus();
        return f == nullptr || f == window->hwnd() ? 0 : GetDlgCtrlID(f);
      });
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST_F(Face, DropDownListsKeepWindowsSemantics) {
  const std::vector<std::string> faults = uiopscases::DropDownFaults(window->ui());
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST_F(Face, ToolTipsOfControlsAndOfTheEntriesOfTheOpenedList) {
  window->Show();
  UiOps& ui = window->ui();
  const HWND tips = window->ui().toolTips();
  ui.SetToolTip(res::IDC_MODULE_STATUS, "频道号：应为 0 到 255 之间的整数");
  EXPECT_EQ(ToolTipOf(tips, Control(res::IDC_MODULE_STATUS)), "频道号：应为 0 到 255 之间的整数");

  for (const char* port : {"COM1", "COM2", "COM7"}) ui.AddEntry(res::IDC_PORT, port);
  ui.SetEntryToolTip(res::IDC_PORT, 0, "板载串口");
  ui.SetEntryToolTip(res::IDC_PORT, 2, "模拟模块 bench，/dev/pts/3");
  HWND combo = Control(res::IDC_PORT);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  // The pointer resting on each entry of the opened list in turn.
  const char* const want[] = {"板载串口", "", "模拟模块 bench，/dev/pts/3"};
  for (int i = 0; i < 3; ++i) {
    RECT item;
    SendMessageW(info.hwndList, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
    SendMessageW(info.hwndList, WM_MOUSEMOVE, 0, MAKELPARAM(item.left + 2, item.top + 2));
    EXPECT_EQ(ToolTipOf(tips, info.hwndList), want[i]) << i;
  }
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  ui.ResetList(res::IDC_PORT);  // the entries' tips go with them
  ui.AddEntry(res::IDC_PORT, "COM9");
  RECT item;
  SendMessageW(info.hwndList, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  SendMessageW(info.hwndList, WM_MOUSEMOVE, 0, MAKELPARAM(item.left + 2, item.top + 2));
  EXPECT_EQ(ToolTipOf(tips, info.hwndList), "");
}

TEST_F(Face, RefusedFieldsStayMarkedUntilTheirTextChanges) {
  window->Show();
  UiOps& ui = window->ui();
  const HWND dialog = window->hwnd(), tips = window->ui().toolTips();
  const HWND channel = Control(res::IDC_CHANNEL), power = Control(res::IDC_POWER);
  const COLORREF refused = RGB(255, 214, 214);
  for (const char* e : {"-1", "2"}) ui.AddEntry(res::IDC_POWER, e);
  ui.SetText(res::IDC_CHANNEL, "300");
  EXPECT_NE(ColoursOf(dialog, channel, WM_CTLCOLOREDIT).background, refused);

  ui.MarkRefused(res::IDC_CHANNEL, "频道号：应为 0 到 255 之间的整数");
  ui.MarkRefused(res::IDC_POWER, "发射功率：请从列表中选择 -1 或 2 (dBm)");
  EXPECT_EQ(ColoursOf(dialog, channel, WM_CTLCOLOREDIT).background, refused);
  EXPECT_EQ(ColoursOf(dialog, power, WM_CTLCOLOREDIT).background, refused);
  EXPECT_EQ(ToolTipOf(tips, channel), "频道号：应为 0 到 255 之间的整数");

  // Typing takes the mark and the tip away; so does the program choosing another entry.
  SendMessageW(channel, WM_CHAR, L'5', 0);
  EXPECT_NE(ColoursOf(dialog, channel, WM_CTLCOLOREDIT).background, refused);
  EXPECT_EQ(ToolTipOf(tips, channel), "");
  EXPECT_EQ(ColoursOf(dialog, power, WM_CTLCOLOREDIT).background, refused);
  ui.SelectIndex(res::IDC_POWER, 1);
  EXPECT_NE(ColoursOf(dialog, power, WM_CTLCOLOREDIT).background, refused);
  EXPECT_EQ(ToolTipOf(tips, power), "");

  // The same text again is no change: the mark stays.
  ui.MarkRefused(res::IDC_CHANNEL, "x");
  ui.SetText(res::IDC_CHANNEL, ui.GetText(res::IDC_CHANNEL));
  EXPECT_EQ(ColoursOf(dialog, channel, WM_CTLCOLOREDIT).background, refused);
}

TEST_F(Face, SearchProgressShowsAndHidesUnderTheModuleStatus) {
  window->Show();
  HWND bar = Control(res::IDC_SEARCH_PROGRESS);
  EXPECT_FALSE(IsWindowVisible(bar));
  window->ui().SetProgress(res::IDC_SEARCH_PROGRESS, 8, 18);
  window->ui().SetVisible(res::IDC_SEARCH_PROGRESS, true);
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 8);
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 18);
  EXPECT_GE(PlaceOf(bar).top, PlaceOf(Control(res::IDC_MODULE_STATUS)).bottom);
  window->ui().SetVisible(res::IDC_SEARCH_PROGRESS, false);
  EXPECT_FALSE(IsWindowVisible(bar));
}

TEST_F(Face, ClockTicksShowTheTimeAndTheDate) {
  PutStartingFiles();
  Start();
  // Until the first tick, the layout's texts.
  EXPECT_EQ(Shown(res::IDC_TIME), "xx小时xx分");
  EXPECT_EQ(Shown(res::IDC_DATE), "xxxx年xx月xx日");
  const std::time_t before = std::time(nullptr);
  SendMessageW(window->hwnd(), WM_TIMER, res::kClockTimerId, 0);
  const std::time_t after = std::time(nullptr);
  const std::string time = Shown(res::IDC_TIME), date = Shown(res::IDC_DATE);
  EXPECT_TRUE(time == clocktext::FormatLocal(before, clocktext::TimeFormat()) ||
              time == clocktext::FormatLocal(after, clocktext::TimeFormat()))
      << time;
  EXPECT_TRUE(date == clocktext::FormatLocal(before, clocktext::DateFormat()) ||
              date == clocktext::FormatLocal(after, clocktext::DateFormat()))
      << date;
  EXPECT_EQ(time.size(), std::string("14时05分09秒").size());
  // The window's timer runs: it can be stopped.
  EXPECT_TRUE(KillTimer(window->hwnd(), res::kClockTimerId));
}

// ---- The hyperlink label and the help command -------------------------------------------------

TEST_F(Face, HyperLinkLabelOpensItsAddressOrExplains) {
  PutStartingFiles();
  Start();
  const HWND dialog = window->hwnd(), link = Control(res::IDC_WEBSITE);
  EXPECT_EQ(TextOf(link), "www.example.com");
  EXPECT_EQ(ToolTipOf(window->ui().toolTips(), link), "www.example.com");
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_FALSE(font.lfUnderline);  // the support file's link is shown without the underline
  EXPECT_EQ(ColoursOf(dialog, link, WM_CTLCOLORSTATIC).text, hyperlink::kLinkColor);
  // Fitted to its text.
  EXPECT_LT(PlaceOf(link).right, DialogRect(dialog, 320, 225, 92, 8).right);

  SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(desktop.urls, std::vector<std::string>{"http://www.example.com"});
  EXPECT_EQ(ColoursOf(dialog, link, WM_CTLCOLORSTATIC).text, hyperlink::kVisitedColor);
  EXPECT_TRUE(modals->boxes.empty());

  desktop.urlResult = 2;
  SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(desktop.beeps, 1);
  ASSERT_EQ(modals->boxes.size(), 1u);
  EXPECT_EQ(modals->boxes[0].text,
            "无法打开网址 http://www.example.com：\n\nThe specified file was not found.");
  EXPECT_EQ(modals->boxes[0].caption, GetAppName());
}

TEST_F(Face, HelpCommandOpensTheManualAndSaysSoWhenNothingCan) {
  PutStartingFiles();
  Start();
  Command(res::ID_HELP_DOCUMENT);
  EXPECT_EQ(desktop.documents, std::vector<std::string>{dir.path() + "help.pdf"});

  // This system's desktop on a manual that is not there: the shell's answer is a failure, and
  // the window says where the manual lies.
  win32::Win32Desktop system;
  int result = 0;
  const Desktop::Done keep = [&result](int r, const std::string&) { result = r; };
  system.OpenDocument(dir.path() + "help.pdf", keep);
  EXPECT_FALSE(Desktop::Succeeded(result)) << result;
  desktop.opens = false;
  Command(res::ID_HELP_DOCUMENT);
  ASSERT_EQ(modals->boxes.size(), 1u);
  EXPECT_EQ(modals->boxes[0].text, "无法打开帮助文档。请用 PDF 阅读器打开：" + dir.path() + "help.pdf");
  // Only web addresses go to the browser.
  for (const char* refused : {"file:///c:/windows/notepad.exe", "c:\\windows", "example.com", ""}) {
    result = 0;
    system.OpenUrl(refused, keep);
    EXPECT_EQ(result, Desktop::kRefused) << refused;
  }
}

// The default value of a key under HKEY_LOCAL_MACHINE: the shell's file kinds and their openers.
LSTATUS SetMachineDefault(const std::wstring& key, const std::wstring& value) {
  return RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// The shell may say yes and its opener fail (Wine's, when the Linux desktop has no program for
// the file): an opener that ends with a failure status opened nothing, and the answer comes on
// the window's thread; one that ends well opened it.
TEST_F(Face, AnOpenerThatFailsIsToldApartFromTheShellsYes) {
  const std::wstring kind = L"Software\\Classes\\TesmarTestOpener";
  const std::wstring suffix = L"Software\\Classes\\.tesmartest";
  ASSERT_EQ(SetMachineDefault(suffix, L"TesmarTestOpener"), ERROR_SUCCESS);
  win32::Win32Desktop system;
  system.SetDispatcher(&window->dispatcher());
  const struct {
    const wchar_t* command;
    int result;
    const char* reason;  // a part of it
  } cases[] = {{L"cmd.exe /c exit 3", Desktop::kNoApplication, "cmd.exe"},
               {L"cmd.exe /c exit 0", Desktop::kOpened, ""}};
  const std::string document = dir.path() + "manual.tesmartest";
  Put("manual.tesmartest", "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(FromControl(c.command));
    ASSERT_EQ(SetMachineDefault(kind + L"\\shell\\open\\command", c.command), ERROR_SUCCESS);
    const auto [result, reason, onWindowThread] = OpenAndWait(system, document);
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(onWindowThread);
    if (*c.reason) {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
      EXPECT_NE(reason.find("3"), std::string::npos) << reason;
    } else {
      EXPECT_EQ(reason, "");
    }
  }
  system.SetDispatcher(nullptr);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kind.c_str());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, suffix.c_str());
}

// Under Wine the shell's opener of documents and web addresses is winebrowser, which hands them to
// the Linux desktop's xdg-open and ends without waiting for it: there, the Linux opener is run
// instead, given the document's Linux path, and its status counts; other openers stay the shell's.
TEST_F(Face, UnderWineTheLinuxOpenersStatusCounts) {
  using UnixFileName = char*(__cdecl*)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) GTEST_SKIP() << "not under Wine";
  const auto linuxPath = [&](const std::string& path) {
    char* name = unixName(win32::Text(path).c_str());
    std::string whole = name ? name : "";
    if (name) HeapFree(GetProcessHeap(), 0, name);
    return whole;
  };
  const std::wstring kind = L"Software\\Classes\\TesmarTestBrowser";
  const std::wstring suffix = L"Software\\Classes\\.tesmarweb";
  ASSERT_EQ(SetMachineDefault(suffix, L"TesmarTestBrowser"), ERROR_SUCCESS);
  ASSERT_EQ(SetMachineDefault(kind + L"\\shell\\open\\command",
                       L"\"C:\\windows\\system32\\winebrowser.exe\" \"%1\""),
            ERROR_SUCCESS);
  const std::string document = dir.path() + "manual.tesmarweb";
  Put("manual.tesmarweb", "x");
  const std::string given = linuxPath(dir.path() + "given.txt");
  ASSERT_FALSE(given.empty());
  const struct {
    const char* status;
    int result;
  } cases[] = {{"3", Desktop::kNoApplication}, {"0", Desktop::kOpened}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    DeleteFileW(win32::Text(dir.path() + "given.txt").c_str());
    // The opener notes what it was given, then ends with the case's status.
    win32::Win32Desktop system(
        {"sh", "-c", std::string("printf %s \"$1\" > '") + given + "'; exit " + c.status, "opener"});
    system.SetDispatcher(&window->dispatcher());
    const auto [result, reason, onWindowThread] = OpenAndWait(system, document);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Get("given.txt"), linuxPath(document));
    if (c.result == Desktop::kNoApplication) {
      EXPECT_NE(reason.find("sh"), std::string::npos) << reason;
      EXPECT_NE(reason.find("3"), std::string::npos) << reason;
    } else {
      EXPECT_EQ(reason, "");
    }
    system.SetDispatcher(nullptr);
  }
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kind.c_str());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, suffix.c_str());
}

// ---- Ports that come and go, settings files ---------------------------------------------------

// WM_DEVICECHANGE as Windows gives it: sent for a serial port's arrival (its message carries the
// device's description, so it cannot be posted), posted for any change of the device tree. The
// port list follows a moment later, without "刷新".
TEST_F(Face, ADeviceChangeRefillsThePortList) {
  PutStartingFiles();
  ports.names = {"COM1", "COM3"};
  Start();
  Choose(Control(res::IDC_PORT), 1);
  ports.names = {"COM1", "COM3", "COM4"};
  DEV_BROADCAST_HDR arrival{};
  arrival.dbch_size = sizeof arrival;
  arrival.dbch_devicetype = 5;  // DBT_DEVTYP_DEVICEINTERFACE
  EXPECT_EQ(SendMessageW(window->hwnd(), WM_DEVICECHANGE, 0x8000 /* DBT_DEVICEARRIVAL */,
                         reinterpret_cast<LPARAM>(&arrival)),
            TRUE);
  ASSERT_TRUE(Pump([&] { return Entries(Control(res::IDC_PORT)).size() == 3; }));
  EXPECT_EQ(Selected(res::IDC_PORT), "COM4: /dev/COM4");  // just plugged in

  Choose(Control(res::IDC_PORT), 1);
  ports.names = {"COM3"};
  ASSERT_TRUE(PostMessageW(window->hwnd(), WM_DEVICECHANGE, 0x0007 /* DBT_DEVNODES_CHANGED */, 0));
  ASSERT_TRUE(Pump([&] { return Entries(Control(res::IDC_PORT)).size() == 1; }));
  EXPECT_EQ(Selected(res::IDC_PORT), "COM3: /dev/COM3");  // it stayed
  // Other device messages ask for nothing (a query to remove, a configuration change).
  ports.names = {"COM3", "COM8"};
  SendMessageW(window->hwnd(), WM_DEVICECHANGE, 0x8001 /* DBT_DEVICEQUERYREMOVE */,
               reinterpret_cast<LPARAM>(&arrival));
  ASSERT_TRUE(PostMessageW(window->hwnd(), WM_DEVICECHANGE, 0x0018 /* DBT_CONFIGCHANGED */, 0));
  Pump([] { return false; }, 0, 5000);  // every message for a few seconds: past the settling
  EXPECT_EQ(Entries(Control(res::IDC_PORT)), std::vector<std::string>{"COM3: /dev/COM3"});
  EXPECT_TRUE(modals->boxes.empty());
}

// A settings file opened into the fields and saved again from the menu (the dialog answered
// through the face's seam), a value that the module type refuses marked; the menu's keys run the
// commands; without the seam, the system's own dialog opens and a cancel changes nothing.
TEST_F(Face, SettingsFilesFromTheMenuAndItsKeys) {
  PutStartingFiles();
  Start();
  std::vector<std::string> answers;
  std::vector<UiOps::FileDialog> asked;
  window->ui().SetFileChooser([&](UiOps::FileDialog kind, const std::string&) {
    asked.push_back(kind);
    const std::string path = answers.empty() ? std::string() : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return path;
  });
  Put("golden.ini", "ModuleBaud=2400\r\nModuleParity=Even\r\nModuleSpeed=4800\r\n"
                    "ModuleChannelNumber=7\r\nModuleCarrierFrequency=433.125\r\nModuleAddress=200\r\n"
                    "ModuleTxPower=5\r\n");
  answers = {dir.path() + "golden.ini"};
  Command(res::ID_OPEN_SETTINGS_FILE);
  EXPECT_EQ(Shown(res::IDC_MODULE_BAUD), "2400");
  EXPECT_EQ(Shown(res::IDC_MODULE_PARITY), "Even");
  EXPECT_EQ(Shown(res::IDC_AIR_RATE), "4800");
  EXPECT_EQ(Shown(res::IDC_CHANNEL), "7");
  EXPECT_EQ(Shown(res::IDC_FREQ), "433.125");
  EXPECT_EQ(Shown(res::IDC_ADDRESS), "200");
  EXPECT_EQ(Shown(res::IDC_POWER), "5");
  answers = {dir.path() + "copy.ini"};
  Command(res::ID_SAVE_SETTINGS_FILE);
  EXPECT_EQ(Get("copy.ini"), Get("golden.ini"));
  EXPECT_TRUE(modals->boxes.empty());

  Put("bad.ini", "ModuleAddress=256\r\n");
  answers = {dir.path() + "bad.ini"};
  Command(res::ID_OPEN_SETTINGS_FILE);
  EXPECT_EQ(Shown(res::IDC_ADDRESS), "256");
  EXPECT_TRUE(window->ui().IsMarked(res::IDC_ADDRESS));
  EXPECT_FALSE(window->ui().IsMarked(res::IDC_CHANNEL));
  ASSERT_EQ(modals->boxes.size(), 1u);
  EXPECT_EQ(modals->Texts()[0].rfind("文件中有设置值不符合当前的模块类型", 0), 0u) << modals->Texts()[0];

  // Ctrl+O and Ctrl+Shift+S, as the keyboard's state has them when the key comes.
  asked.clear();
  BYTE keys[256] = {};
  ASSERT_TRUE(GetKeyboardState(keys));
  const auto press = [&](bool shift, WPARAM key) {
    keys[VK_CONTROL] = 0x80;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    PostMessageW(Control(res::IDC_FREQ), WM_KEYDOWN, key, 0);
    Pump();
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
  };
  press(false, 'O');
  press(true, 'S');  // the marked address: refused before any dialog
  EXPECT_EQ(asked, std::vector<UiOps::FileDialog>{UiOps::FileDialog::OpenSettings});
  EXPECT_EQ(modals->boxes.size(), 2u);

  // The system's file dialog, answered with Cancel.
  window->ui().SetFileChooser(nullptr);
  bool shown = false;
  modals->When("打开设置文件", [&shown](HWND d) {
    shown = true;
    PostMessageW(d, WM_COMMAND, res::IDCANCEL, 0);
  });
  Command(res::ID_OPEN_SETTINGS_FILE);
  EXPECT_TRUE(shown);
  EXPECT_EQ(Shown(res::IDC_ADDRESS), "256");
}

// ---- The production window's controls and its window, over a logic that records -------------

// A window with a control of each kind that the production window has, the board under the
// fields and above a wide label, a field and a button on the right.
const res::DialogDef& ProductionControls() {
  using res::Kind;
  static const res::DialogDef def{
      res::IDD_PRODUCTION,
      "生产工位",
      300,
      200,
      {
          {-1, Kind::Label, "端口：", 7, 7, 60, 8, false},
          {res::IDC_PROD_SOURCE, Kind::DropDown, "", 70, 5, 80, 60, true},
          {res::IDC_PROD_PORT_LIST, Kind::ChoiceList, "", 7, 20, 80, 40, true},
          {res::IDC_PROD_REFUSE, Kind::CheckBox, "拒绝重复 (&R)", 100, 22, 80, 10, true},
          {res::IDC_PROD_START, Kind::DefaultButton, "开始 (&S)", 200, 20, 50, 14, true},
          {res::IDCANCEL, Kind::Button, "关闭 (&C)", 200, 40, 50, 14, true},
          {res::IDC_PROD_BOARD, Kind::Board, "", 7, 65, 286, 80, false},
          {res::IDC_PROD_TOTALS, Kind::Label, "", 7, 150, 286, 8, false},
          {res::IDC_PROD_RECORDS, Kind::ReadOnlyMultiEdit, "", 7, 160, 200, 30, true},
          {res::IDC_PROD_STOP, Kind::Button, "停止 (&T)", 243, 176, 50, 14, true},
      },
      {res::IDC_PROD_SOURCE, res::IDC_PROD_PORT_LIST, res::IDC_PROD_REFUSE, res::IDC_PROD_START,
       res::IDCANCEL, res::IDC_PROD_RECORDS, res::IDC_PROD_STOP},
      {{res::IDC_PROD_START, {res::IDC_PROD_SOURCE, res::IDC_PROD_PORT_LIST, res::IDC_PROD_REFUSE}}}};
  return def;
}

// What the window asks of its logic, in order.
struct RecordingLogic : win32::ProductionLogic {
  std::vector<std::string>& log;
  bool mayClose = true;
  explicit RecordingLogic(std::vector<std::string>& l) : log(l) {}
  void Init() override { log.push_back("init"); }
  void OnCommand(int id) override { log.push_back("command " + std::to_string(id)); }
  bool OnClose() override {
    log.push_back("close");
    return mayClose;
  }
  void OnPortsChanged() override { log.push_back("ports"); }
  void Shutdown() override { log.push_back("shutdown"); }
};

class Production : public Face {
 protected:
  std::vector<std::string> log;
  RecordingLogic* logic = nullptr;
  int made = 0;

  // The logic records into log: it goes before log does.
  void TearDown() override {
    if (window) window->ShutdownProduction();
  }
  void Open() {
    window->OpenProduction(ProductionControls(), [this](win32::ProductionWindow&) {
      ++made;
      auto l = std::make_unique<RecordingLogic>(log);
      logic = l.get();
      return l;
    });
    ASSERT_NE(window->production(), nullptr);
    Pump();
  }
  win32::ProductionWindow& prod() { return *window->production(); }
  HWND Item(int id) { return prod().control(id); }
  std::vector<std::string> Commands() {
    std::vector<std::string> commands;
    for (const std::string& l : log)
      if (l.rfind("command ", 0) == 0) commands.push_back(l);
    return commands;
  }
};

std::string LineOf(HWND list, int index) {
  wchar_t buffer[512] = L"";
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
  return FromControl(buffer);
}

// Each kind as its window class and style; the check box, the choice list and the drop-down
// list reach the logic when the user uses them, a label's click and Escape do not; the fields
// take what the logic sets.
TEST_F(Production, ControlsOfEachKindAndTheirCommands) {
  Open();
  const struct {
    int id;
    const char* cls;
    LONG style;  // bits that must be set (a list box without a scroll bar drops WS_VSCROLL)
  } kinds[] = {
      {res::IDC_PROD_REFUSE, "BUTTON", BS_AUTOCHECKBOX},
      {res::IDC_PROD_PORT_LIST, "LISTBOX", LBS_MULTIPLESEL | LBS_NOTIFY},
      {res::IDC_PROD_BOARD, "LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOSEL},
      {res::IDC_PROD_RECORDS, "EDIT", ES_MULTILINE | ES_READONLY | WS_VSCROLL},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(ClassOf(Item(k.id)), k.cls);
    EXPECT_EQ(GetWindowLongW(Item(k.id), GWL_STYLE) & k.style, k.style);
    EXPECT_TRUE(IsWindowVisible(Item(k.id)));
  }
  UiOps& ui = prod().ui();
  EXPECT_EQ(log, std::vector<std::string>{"init"});

  // The check box: set by the logic, toggled by a click, which the logic hears.
  ui.SetChecked(res::IDC_PROD_REFUSE, true);
  EXPECT_TRUE(ui.IsChecked(res::IDC_PROD_REFUSE));
  SendMessageW(Item(res::IDC_PROD_REFUSE), BM_CLICK, 0, 0);
  EXPECT_FALSE(ui.IsChecked(res::IDC_PROD_REFUSE));
  EXPECT_FALSE(ui.IsChecked(res::IDC_PROD_START));  // a button is no check box

  // The choice list: entries in the order added, none chosen; a click chooses one more.
  for (const char* port : {"COM7", "COM3", "COM12"}) ui.AddEntry(res::IDC_PROD_PORT_LIST, port);
  ASSERT_EQ(ui.EntryCount(res::IDC_PROD_PORT_LIST), 3);
  EXPECT_EQ(ui.EntryText(res::IDC_PROD_PORT_LIST, 2), "COM12");
  ui.ChooseEntry(res::IDC_PROD_PORT_LIST, 0, true);
  ui.ChooseEntry(res::IDC_PROD_PORT_LIST, 9, true);  // names no entry: nothing
  const HWND list = Item(res::IDC_PROD_PORT_LIST);
  RECT second;
  SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  const LPARAM at = MAKELPARAM(second.left + 5, (second.top + second.bottom) / 2);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(list, WM_LBUTTONUP, 0, at);
  std::vector<bool> chosen;
  for (int i = 0; i < 3; ++i) chosen.push_back(ui.IsEntryChosen(res::IDC_PROD_PORT_LIST, i));
  EXPECT_EQ(chosen, (std::vector<bool>{true, true, false}));
  ui.ChooseEntry(res::IDC_PROD_PORT_LIST, 0, false);
  EXPECT_FALSE(ui.IsEntryChosen(res::IDC_PROD_PORT_LIST, 0));
  ui.AddEntry(res::IDC_PROD_PORT_LIST, "COM20");
  EXPECT_FALSE(ui.IsEntryChosen(res::IDC_PROD_PORT_LIST, 3));
  EXPECT_EQ(ui.SelectedIndex(res::IDC_PROD_PORT_LIST), -1);

  // The drop-down list and the buttons; neither a label's click, nor a field's focus, nor IDOK.
  ui.AddEntry(res::IDC_PROD_SOURCE, "主窗口");
  ui.AddEntry(res::IDC_PROD_SOURCE, "设置文件");
  Choose(Item(res::IDC_PROD_SOURCE), 1);
  SendMessageW(Item(res::IDC_PROD_START), BM_CLICK, 0, 0);
  SendMessageW(prod().hwnd(), WM_COMMAND, MAKEWPARAM(res::IDC_PROD_TOTALS, STN_CLICKED),
               reinterpret_cast<LPARAM>(Item(res::IDC_PROD_TOTALS)));
  SendMessageW(prod().hwnd(), WM_COMMAND, MAKEWPARAM(res::IDC_PROD_RECORDS, EN_SETFOCUS),
               reinterpret_cast<LPARAM>(Item(res::IDC_PROD_RECORDS)));
  SendMessageW(prod().hwnd(), WM_COMMAND, res::IDOK, 0);
  Pump();
  const auto command = [](int id) { return "command " + std::to_string(id); };
  EXPECT_EQ(Commands(), (std::vector<std::string>{command(res::IDC_PROD_REFUSE),
                                                  command(res::IDC_PROD_PORT_LIST),
                                                  command(res::IDC_PROD_SOURCE),
                                                  command(res::IDC_PROD_START)}));
  EXPECT_NE(window->production(), nullptr);

  ui.ResetList(res::IDC_PROD_PORT_LIST);
  EXPECT_EQ(ui.EntryCount(res::IDC_PROD_PORT_LIST), 0);

  // The records: after new lines, their end is in sight.
  std::string records;
  for (int i = 1; i <= 60; ++i) records += "record " + std::to_string(i) + "\r\n";
  ui.SetText(res::IDC_PROD_RECORDS, records);
  const HWND edit = Item(res::IDC_PROD_RECORDS);
  EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  ui.ScrollToEnd(res::IDC_PROD_RECORDS);
  EXPECT_GT(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 50);
  ui.PlaySound(UiOps::Sound::Failure);  // the system's sound: nothing to see, nothing breaks
}

// The board: one entry a row, readable as tab-separated cells with the tone as item data, each
// drawn on its tone's colour in a font twice the dialog's, under headings whose columns fill the
// width; new rows replace the old.
TEST_F(Production, BoardRowsInTheirTonesUnderHeadings) {
  Open();
  prod().Raise();
  using Tone = UiOps::BoardRow::Tone;
  const std::vector<std::string> headings{"端口", "状态", "序列号", "合格", "失败"};
  const std::vector<UiOps::BoardRow> rows{
      {Tone::Idle, {"COM3", "等待模块", "", "0", "0"}},
      {Tone::Busy, {"COM4", "编程中", "SN0000000002", "0", "0"}},
      {Tone::Pass, {"COM7", "PASS", "SN0000000001", "1", "0"}},
      {Tone::Fail, {"COM8", "FAILED\tput aside", "SN0000000009", "0", "1"}},
      {Tone::Problem, {"COM9", "不可用：串口打不开", "", "0", "0"}},
  };
  UiOps& ui = prod().ui();
  ui.SetBoard(res::IDC_PROD_BOARD, headings, rows);
  const HWND board = Item(res::IDC_PROD_BOARD);
  ASSERT_EQ(SendMessageW(board, LB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(LineOf(board, 2), "COM7\tPASS\tSN0000000001\t1\t0");
  EXPECT_EQ(LineOf(board, 3), "COM8\tFAILED put aside\tSN0000000009\t0\t1");  // a tab is no cell
  const HWND header = prod().ui().BoardHeadings(res::IDC_PROD_BOARD);
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 5);
  RECT client, headerPlace = PlaceOf(header), boardPlace = PlaceOf(board);
  GetClientRect(board, &client);
  int total = 0;
  for (int i = 0; i < 5; ++i) {
    wchar_t text[64] = L"";
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(FromControl(text), headings[static_cast<size_t>(i)]);
    total += item.cxy;
  }
  EXPECT_EQ(total, client.right);
  // The headings and the rows share the board's place in the layout.
  const RECT layout = DialogRect(prod().hwnd(), 7, 65, 286, 80);
  EXPECT_EQ(headerPlace.top, layout.top);
  EXPECT_EQ(headerPlace.bottom, boardPlace.top);
  EXPECT_EQ(boardPlace.bottom, layout.bottom);
  EXPECT_EQ(boardPlace.right, layout.right);

  // Large rows, each in its tone's colour (a corner of the row is its background).
  const int dialogLine = DialogRect(prod().hwnd(), 0, 0, 0, 8).bottom;
  EXPECT_GE(SendMessageW(board, LB_GETITEMHEIGHT, 0, 0), 2 * dialogLine);
  for (int top : {0, 2, 4}) {  // the board scrolled to each row in turn
    SendMessageW(board, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    UpdateWindow(board);
    HDC dc = GetDC(board);
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(SendMessageW(board, LB_GETITEMDATA, i, 0), static_cast<LRESULT>(rows[i].tone));
      RECT r;
      SendMessageW(board, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
      if (r.top < 0 || r.bottom > client.bottom) continue;  // out of sight
      EXPECT_EQ(GetPixel(dc, r.right - 2, r.top + 1), win32::ColoursOf(rows[i].tone).background);
    }
    ReleaseDC(board, dc);
  }
  const std::set<COLORREF> distinct{
      win32::ColoursOf(Tone::Idle).background, win32::ColoursOf(Tone::Busy).background,
      win32::ColoursOf(Tone::Pass).background, win32::ColoursOf(Tone::Fail).background,
      win32::ColoursOf(Tone::Problem).background};
  EXPECT_EQ(distinct.size(), 5u);
  const COLORREF pass = win32::ColoursOf(Tone::Pass).background;
  const COLORREF fail = win32::ColoursOf(Tone::Fail).background;
  EXPECT_GT(GetGValue(pass), GetRValue(pass));  // green
  EXPECT_GT(GetRValue(fail), GetGValue(fail));  // red

  ui.SetBoard(res::IDC_PROD_BOARD, headings, {rows[2]});
  ASSERT_EQ(SendMessageW(board, LB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(board, LB_GETITEMDATA, 0, 0), static_cast<LRESULT>(Tone::Pass));
  ui.SetBoard(res::IDC_PROD_BOARD, {"端口"}, {});
  EXPECT_EQ(SendMessageW(board, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 1);
  ui.SetBoard(res::IDC_PROD_REFUSE, headings, rows);  // no board: nothing
}

// Made larger, the window gives the room to the board; what stands under it follows, the wide
// label widening with it and the button on the right keeping to the right edge; what stands above
// stays. It cannot be made smaller than its layout.
TEST_F(Production, TheBoardTakesTheRoomOfALargerWindow) {
  Open();
  const int ids[] = {res::IDC_PROD_BOARD, res::IDC_PROD_TOTALS, res::IDC_PROD_STOP,
                     res::IDC_PROD_REFUSE, res::IDC_PROD_SOURCE};
  std::map<int, RECT> before;
  for (int id : ids) before[id] = PlaceOf(Item(id));
  const RECT headingsBefore = PlaceOf(prod().ui().BoardHeadings(res::IDC_PROD_BOARD));
  RECT frame;
  GetWindowRect(prod().hwnd(), &frame);
  const int dx = 120, dy = 90;
  SetWindowPos(prod().hwnd(), nullptr, 0, 0, frame.right - frame.left + dx,
               frame.bottom - frame.top + dy, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  const auto moved = [&](int id) {
    const RECT a = before[id], b = PlaceOf(Item(id));
    return std::vector<LONG>{b.left - a.left, b.top - a.top, b.right - a.right, b.bottom - a.bottom};
  };
  EXPECT_EQ(moved(res::IDC_PROD_BOARD), (std::vector<LONG>{0, 0, dx, dy}));
  EXPECT_EQ(moved(res::IDC_PROD_TOTALS), (std::vector<LONG>{0, dy, dx, dy}));
  EXPECT_EQ(moved(res::IDC_PROD_STOP), (std::vector<LONG>{dx, dy, dx, dy}));
  EXPECT_EQ(moved(res::IDC_PROD_REFUSE), (std::vector<LONG>{0, 0, 0, 0}));
  EXPECT_EQ(moved(res::IDC_PROD_SOURCE), (std::vector<LONG>{0, 0, 0, 0}));
  const RECT headingsAfter = PlaceOf(prod().ui().BoardHeadings(res::IDC_PROD_BOARD));
  EXPECT_EQ(headingsAfter.right - headingsAfter.left,
            headingsBefore.right - headingsBefore.left + dx);

  MINMAXINFO limits{};
  SendMessageW(prod().hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, frame.right - frame.left);
  EXPECT_EQ(limits.ptMinTrackSize.y, frame.bottom - frame.top);
}

// One production window, owned by the main window and raised when asked again; Tab moves within
// it, Enter presses its group's button and Escape nothing; the port changes reach its logic;
// closing asks the logic, which may hold the window until its run has ended (its close button is
// the logic's command); the main window's close shuts it down before the main dialog's.
TEST_F(Production, OneWindowThatItsLogicLetsGoAndThatGoesFirst) {
  window->Show();
  Open();
  Open();
  EXPECT_EQ(made, 1);
  const HWND production = prod().hwnd();
  EXPECT_EQ(GetWindow(production, GW_OWNER), window->hwnd());
  EXPECT_TRUE(IsWindowVisible(production));
  EXPECT_NE(GetWindowLongW(production, GWL_STYLE) & WS_THICKFRAME, 0);

  SetFocus(Item(res::IDC_PROD_SOURCE));
  PostMessageW(Item(res::IDC_PROD_SOURCE), WM_KEYDOWN, VK_TAB, 0);
  Pump();
  EXPECT_EQ(GetFocus(), Item(res::IDC_PROD_PORT_LIST));
  const auto key = [&](int id, WPARAM k) {
    PostMessageW(Item(id), WM_KEYDOWN, k, 0);
    PostMessageW(Item(id), WM_KEYUP, k, 0xC0000001);
    Pump();
  };
  key(res::IDC_PROD_PORT_LIST, VK_RETURN);
  SetFocus(Item(res::IDC_PROD_RECORDS));
  key(res::IDC_PROD_RECORDS, VK_RETURN);  // no group's
  key(res::IDC_PROD_RECORDS, VK_ESCAPE);
  EXPECT_EQ(Commands(), std::vector<std::string>{"command " + std::to_string(res::IDC_PROD_START)});
  EXPECT_TRUE(IsWindowVisible(production));

  ASSERT_TRUE(PostMessageW(window->hwnd(), WM_DEVICECHANGE, 0x0007 /* DBT_DEVNODES_CHANGED */, 0));
  ASSERT_TRUE(Pump([&] { return std::count(log.begin(), log.end(), "ports") == 1; }));

  // A run goes on: the logic stops it and lets the window go later.
  logic->mayClose = false;
  PostMessageW(production, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(log.back(), "close");
  SendMessageW(Item(res::IDCANCEL), BM_CLICK, 0, 0);  // the close button: the logic's command
  Pump();
  EXPECT_EQ(log.back(), "command " + std::to_string(res::IDCANCEL));
  ASSERT_TRUE(IsWindow(production));
  prod().Go();  // as the logic's closeWindow
  ASSERT_TRUE(Pump([&] { return window->production() == nullptr; }));
  EXPECT_FALSE(IsWindow(production));
  EXPECT_EQ(log.back(), "shutdown");

  // Open again: the main window's close shuts it down first.
  log.clear();
  Open();
  window->SetCloseHandler([this] { log.push_back("main dialog's shutdown"); });
  PostMessageW(window->hwnd(), WM_CLOSE, 0, 0);
  Pump([&] { return !IsWindow(window->hwnd()); });
  EXPECT_EQ(log, (std::vector<std::string>{"init", "shutdown", "main dialog's shutdown"}));
  EXPECT_EQ(window->production(), nullptr);
}

}  // namespace

// The production window's layout in both languages: each fixed text within its control, the
// board taking its place under its headings.
TEST_F(Production, EveryFixedTextFitsTheProductionWindowInBothLanguages) {
  for (text::Lang lang : {text::Lang::Zh, text::Lang::En}) {
    text::SetCurrent(lang);
    Build();
    window->OpenProduction(res::ProductionDialog(),
                           [](win32::ProductionWindow&) { return nullptr; });
    ASSERT_NE(window->production(), nullptr);
    const HWND dialog = prod().hwnd();
    const res::DialogDef& def = res::ProductionDialog();
    for (size_t i = 0; i < def.controls.size(); ++i) {
      const res::ControlDef& c = def.controls[i];
      if (*c.text == '\0') continue;
      const HWND w = prod().ui().windows()[i];
      const std::string shown = text::Tr(c.text);
      SCOPED_TRACE(shown);
      EXPECT_EQ(TextOf(w), shown);
      const RECT place = DialogRect(dialog, c.x, c.y, c.width, c.height);
      int room = place.right - place.left;
      if (c.kind == res::Kind::Button || c.kind == res::Kind::DefaultButton) room -= 2 * 3;
      if (c.kind == res::Kind::GroupBox) room -= DialogRect(dialog, 0, 0, 2 * 4, 0).right;
      if (c.kind == res::Kind::CheckBox) room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
      // Mnemonics' ampersands take no room.
      std::string drawn;
      for (char ch : shown)
        if (ch != '&') drawn += ch;
      const HFONT font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
      HDC dc = GetDC(w);
      const HGDIOBJ old = SelectObject(dc, font);
      SIZE size{};
      const std::wstring wide = Text(drawn);
      GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
      SelectObject(dc, old);
      ReleaseDC(w, dc);
      EXPECT_LE(size.cx, room) << "in control " << c.id;
    }
    window->ShutdownProduction();
  }
  text::SetCurrent(text::Lang::Zh);
}

// The program's routing: Ctrl+P opens the production window with its logic, and raises the same
// window again; the machine's port changes reach its port list, whose choices stay with their
// ports; the main window's close takes it away.
TEST_F(Production, CtrlPOpensTheProductionWindowOverItsLogic) {
  PutStartingFiles();
  ports.names = {"COM3", "COM7"};
  SystemClock clock;
  DlgServices s;
  s.ui = &window->ui();
  s.dispatcher = &window->dispatcher();
  s.ports = &ports;
  s.desktop = &desktop;
  s.exeDir = dir.path();
  dlg = std::make_unique<CTesmarDlg>(s);
  program::RouteCommands(*window, *dlg, [&] {
    ProductionServices p;
    p.main = dlg.get();
    p.station.ports = &ports;
    p.station.clock = &clock;
    return p;
  });
  dlg->InitDialog();
  window->Show();
  const auto ctrlP = [&] {
    BYTE state[256] = {};
    ASSERT_TRUE(GetKeyboardState(state));
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    PostMessageW(GetFocus(), WM_KEYDOWN, 'P', 0);
    Pump();
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
  };
  SetFocus(Control(res::IDC_PORT));
  ctrlP();
  ASSERT_NE(window->production(), nullptr);
  const HWND production = prod().hwnd();
  EXPECT_EQ(TextOf(production), "生产工位");
  EXPECT_TRUE(IsWindowVisible(production));
  UiOps& ui = prod().ui();
  ASSERT_EQ(ui.EntryCount(res::IDC_PROD_PORT_LIST), 2);
  EXPECT_EQ(ui.EntryText(res::IDC_PROD_PORT_LIST, 1), "COM7: /dev/COM7");
  ui.ChooseEntry(res::IDC_PROD_PORT_LIST, 1, true);

  SetFocus(Control(res::IDC_PORT));
  ctrlP();
  EXPECT_EQ(prod().hwnd(), production);
  EXPECT_EQ(GetForegroundWindow(), production);

  ports.names = {"COM1", "COM3", "COM7"};
  ASSERT_TRUE(PostMessageW(window->hwnd(), WM_DEVICECHANGE, 0x0007 /* DBT_DEVNODES_CHANGED */, 0));
  ASSERT_TRUE(Pump([&] { return ui.EntryCount(res::IDC_PROD_PORT_LIST) == 3; }));
  EXPECT_TRUE(ui.IsEntryChosen(res::IDC_PROD_PORT_LIST, 2));
  EXPECT_FALSE(ui.IsEntryChosen(res::IDC_PROD_PORT_LIST, 0));

  PostMessageW(window->hwnd(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(Pump([&] { return !IsWindow(window->hwnd()); }));
  EXPECT_FALSE(IsWindow(production));
  EXPECT_EQ(window->production(), nullptr);
}
