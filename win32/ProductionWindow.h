#pragma once
// The production window: dialog 140 as a window of its own beside the main window, owned by it,
// with the production logic behind it. It may be made larger: the board takes the room. Its
// commands (buttons, drop-down lists, the check box, the choice list) reach the logic; closing it
// asks the logic first, which may stop a run and close it later.
#include "win32/Win32Api.h"

#include <functional>
#include <memory>

#include "res/Layout.h"
#include "win32/Dialog.h"

namespace win32 {

// What the window asks of its logic (CProductionDlg's steps).
class ProductionLogic {
 public:
  virtual ~ProductionLogic() = default;
  // Once the controls exist, before the window first shows.
  virtual void Init() = 0;
  virtual void OnCommand(int id) = 0;
  // The user closes the window: true when it may go now.
  virtual bool OnClose() = 0;
  virtual void OnPortsChanged() = 0;
  // Stops a run and waits for it.
  virtual void Shutdown() = 0;
};

class ProductionWindow : public Dialog {
 public:
  using MakeLogic = std::function<std::unique_ptr<ProductionLogic>(ProductionWindow&)>;

  explicit ProductionWindow(const res::DialogDef& def);
  // The logic is shut down and goes before the window.
  ~ProductionWindow() override;

  // Builds the window hidden, owned by owner and over its middle, with the logic that make
  // builds over the window's controls, started. false when Windows could not build it.
  bool Create(HWND owner, const MakeLogic& make);
  // Shows the window, restored if it was made small, in front.
  void Raise();
  // The window's keyboard (Tab, arrows, mnemonics) for a message of the thread: true when it was
  // the window's.
  bool Handle(MSG& message);
  void PortsChanged();
  // Runs (once) when the logic lets the window go: the owner takes it away then, outside the
  // window's own message handling.
  void SetGoneHandler(std::function<void()> gone) { gone_ = std::move(gone); }
  // Asks the window to go, as its logic's closeWindow does.
  void Go();

 protected:
  void OnCommand(int id, int code) override;
  bool OnMessage(UINT message, WPARAM w, LPARAM l, INT_PTR& result) override;

 private:
  void OnInit() override;
  // The controls' places for a client area grown by dx and dy from the layout's.
  void LayOut(int dx, int dy);

  HWND owner_ = nullptr;
  std::unique_ptr<ProductionLogic> logic_;
  std::function<void()> gone_;
  struct Place {
    HWND window;
    int id;
    RECT at;  // in the layout's client area
  };
  std::vector<Place> places_;
  RECT board_{};   // the board's place in the layout's client area, headings included
  SIZE client_{};  // the layout's client area
  SIZE frame_{};   // the window's size at the layout's client area
};

}  // namespace win32
