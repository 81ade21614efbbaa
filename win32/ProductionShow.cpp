// The production window with CProductionDlg behind it. On its own, so that only the programs
// that open it take the production logic in.
#include "app/ProductionDlg.h"
#include "res/Layout.h"
#include "win32/MainWindow.h"

namespace win32 {
namespace {

class DlgLogic : public ProductionLogic {
 public:
  explicit DlgLogic(const ProductionServices& services) : dlg_(services) {}
  void Init() override { dlg_.InitDialog(); }
  void OnCommand(int id) override { dlg_.OnCommand(id); }
  bool OnClose() override { return dlg_.OnClose(); }
  void OnPortsChanged() override { dlg_.OnPortsChanged(); }
  void Shutdown() override { dlg_.Shutdown(); }

 private:
  CProductionDlg dlg_;
};

}  // namespace

void MainWindow::ShowProduction(const ProductionServices& services) {
  OpenProduction(res::ProductionDialog(), [this, &services](ProductionWindow& window) {
    ProductionServices own = services;
    own.ui = &window.ui();
    own.dispatcher = &dispatcher();
    ProductionWindow* w = &window;
    own.closeWindow = [w] { w->Go(); };
    return std::make_unique<DlgLogic>(own);
  });
}

}  // namespace win32
