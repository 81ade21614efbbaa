// The support information file, read by the main dialog's start-up and by the about box.
#include <cstdint>
#include <cstdlib>

#include "app/AboutDlg.h"
#include "res/Resource.h"
#include "tests/fuzz/DialogFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeUi ui;
  fuzz::StartDialogWith("Company.ini", data, size, ui);
  // The link label's target is always its text.
  if (ui.control(res::IDC_WEBSITE).linkAddress != ui.GetText(res::IDC_WEBSITE)) std::abort();
  FakeUi about;
  CAboutDlg(about, fuzz::Folder()).InitDialog();
  return 0;
}
