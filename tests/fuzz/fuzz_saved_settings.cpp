// The saved settings file, read by the main dialog's start-up into its controls.
#include <cstdint>
#include <cstdlib>

#include "res/Resource.h"
#include "tests/fuzz/DialogFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeUi ui;
  fuzz::StartDialogWith("Tesmar.ini", data, size, ui);
  // Whatever the file says, every list keeps its entries and a selection among them.
  for (int id : {res::IDC_BAUD, res::IDC_DATABITS, res::IDC_PARITY, res::IDC_STOPBITS,
                 res::IDC_MODULE_BAUD, res::IDC_MODULE_PARITY, res::IDC_AIR_RATE, res::IDC_POWER}) {
    const int selected = ui.SelectedIndex(id);
    if (ui.EntryCount(id) == 0 || selected < 0 || selected >= ui.EntryCount(id)) std::abort();
  }
  return 0;
}
