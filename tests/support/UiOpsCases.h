#pragma once
// What every face's controls behind UiOps must do with drop-down lists, edit fields and numbers
// that name no control, as one sequence of calls on a fresh main window. Both faces' tests run it.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/UiDispatch.h"
#include "app/UiOps.h"
#include "res/Resource.h"

namespace uiopscases {

// Runs the calls on the window's controls; returns what went wrong, one line a fault.
inline std::vector<std::string> DropDownFaults(UiOps& ui) {
  std::vector<std::string> faults;
  const auto expect = [&faults](bool ok, const char* what) {
    if (!ok) faults.push_back(what);
  };
  ui.AddEntry(res::IDC_PORT, "COM3");
  expect(ui.SelectedIndex(res::IDC_PORT) == -1, "the first entry is not selected by itself");
  expect(ui.GetText(res::IDC_PORT).empty(), "a list without a selection has no text");

  for (const char* e : {"8", "5", "7", "6"}) {
    ui.AddEntry(res::IDC_DATABITS, e);
    ui.AddEntry(res::IDC_STOPBITS, e);
  }
  std::vector<std::string> sorted, kept;
  for (int i = 0; i < 4; ++i) {
    sorted.push_back(ui.EntryText(res::IDC_DATABITS, i));
    kept.push_back(ui.EntryText(res::IDC_STOPBITS, i));
  }
  expect(sorted == std::vector<std::string>{"5", "6", "7", "8"}, "the sorted list sorts");
  expect(kept == std::vector<std::string>{"8", "5", "7", "6"}, "a list keeps the order added");

  ui.SelectIndex(res::IDC_DATABITS, 3);
  expect(ui.SelectedText(res::IDC_DATABITS) == "8", "an index selects its entry");
  ui.AddEntry(res::IDC_DATABITS, "4");
  expect(ui.SelectedText(res::IDC_DATABITS) == "8", "the selection moves with its entry");
  ui.SelectIndex(res::IDC_DATABITS, -1);
  expect(ui.SelectedIndex(res::IDC_DATABITS) == -1, "-1 clears the selection");
  ui.SelectIndex(res::IDC_DATABITS, 3);
  ui.SelectIndex(res::IDC_DATABITS, 99);
  expect(ui.SelectedIndex(res::IDC_DATABITS) == -1, "an index past the end clears the selection");
  expect(ui.EntryText(res::IDC_DATABITS, 99).empty(), "an entry past the end has no text");

  ui.AddEntry(res::IDC_PARITY, "Odd");
  ui.SetText(res::IDC_PARITY, "x");
  expect(ui.SelectedIndex(res::IDC_PARITY) == -1, "a list's text is one of its entries");
  ui.SetText(res::IDC_PARITY, "odd");
  expect(ui.GetText(res::IDC_PARITY) == "Odd", "a text selects the entry that spells it");

  ui.AddEntry(res::IDC_FREQ, "x");
  ui.SetText(4242, "x");
  expect(ui.EntryCount(res::IDC_FREQ) == 0, "an edit field takes no entries");
  expect(ui.GetText(4242).empty(), "a number that names no control reads as empty");
  ui.SetText(res::IDC_FREQ, "433.125");
  expect(ui.GetText(res::IDC_FREQ) == "433.125", "an edit field keeps its text");
  ui.SetText(res::IDC_COMPANY, "<b>公司</b>");
  expect(ui.GetText(res::IDC_COMPANY) == "<b>公司</b>", "a label shows a text as it stands");
  return faults;
}

// The keyboard focus while the dialog locks buttons 1001 to 1004 for an exchange and unlocks them
// after: it never falls to another control (Space and the arrow keys would change the line's
// settings there) and comes back to the button that had it, unless the user has put it on
// another control meanwhile. focus(id) puts the focus on a control, as a click or Tab does;
// focused() names the control that has it, 0 for the window itself or none (a system may leave it
// on the disabled button). Returns what went wrong, one line a fault.
inline std::vector<std::string> FocusFaults(UiOps& ui, const std::function<void(int)>& focus,
                                            const std::function<int()>& focused) {
  std::vector<std::string> faults;
  const int buttons[] = {res::IDC_OPEN, res::IDC_READ_INFO, res::IDC_READ_SETTINGS, res::IDC_WRITE};
  const auto lock = [&](bool locked) {
    for (int b : buttons) ui.Enable(b, !locked);
  };
  for (int pressed : {res::IDC_READ_INFO, res::IDC_WRITE, res::IDC_OPEN}) {
    const std::string name = std::to_string(pressed);
    focus(pressed);
    if (focused() != pressed) faults.push_back(name + " takes no focus");
    lock(true);
    if (focused() != 0 && focused() != pressed)
      faults.push_back("while " + name + " was locked the focus fell to " +
                       std::to_string(focused()));
    lock(false);
    if (focused() != pressed) faults.push_back("the focus did not come back to " + name);
  }
  focus(res::IDC_READ_SETTINGS);
  lock(true);
  focus(res::IDC_CHANNEL);  // the user goes on meanwhile
  lock(false);
  if (focused() != res::IDC_CHANNEL)
    faults.push_back("the focus was taken from where the user put it");
  ui.Enable(res::IDC_WRITE, false);
  ui.Enable(res::IDC_WRITE, true);
  if (focused() != res::IDC_CHANNEL) faults.push_back("a button that had no focus took it");
  return faults;
}

// Posts 200 pieces of work from another thread, then lets the window's loop run (runUntil: until
// the condition holds, false after a few seconds); returns what went wrong, one line a fault.
inline std::vector<std::string> PostedWorkFaults(
    UiDispatcher& d, const std::function<bool(const std::function<bool()>&)>& runUntil) {
  std::vector<std::string> faults;
  if (!d.OnUiThread()) faults.push_back("the test's thread is not the window's");
  std::vector<int> ran;
  bool offThread = false, allOnUi = true;
  std::thread worker([&] {
    offThread = !d.OnUiThread();
    for (int i = 0; i < 200; ++i)
      d.Post([&, i] {
        allOnUi = allOnUi && d.OnUiThread();
        ran.push_back(i);
      });
  });
  worker.join();
  if (!offThread) faults.push_back("another thread counts as the window's");
  if (!runUntil([&ran] { return ran.size() == 200; })) faults.push_back("not all work ran");
  for (size_t i = 0; i < ran.size(); ++i)
    if (ran[i] != static_cast<int>(i)) {
      faults.push_back("the work ran out of order");
      break;
    }
  if (!allOnUi) faults.push_back("work ran off the window's thread");
  return faults;
}

}  // namespace uiopscases
