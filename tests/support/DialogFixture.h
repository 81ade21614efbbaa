#pragma once
// The main dialog on in-memory controls, over a private folder that stands for the program's
// folder: write the files, start the dialog, look at the controls and the message boxes.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/TesmarDlg.h"
#include "res/Resource.h"
#include "tests/support/FakeUi.h"
#include "tests/support/FilesFolder.h"

// A port list that offers the names the test gives.
struct FakePorts : PortEnumerator {
  int result = 1;
  std::vector<std::string> names;
  int EnumSerialPorts(PortNames& out, int& count) override {
    if (result != 1) return result;
    count = 0;
    for (const auto& n : names) out[count++] = n;
    return 1;
  }
  std::string Describe(const std::string& name) const override { return "/dev/" + name; }
};

// A desktop that only names the user's documents folder; it opens nothing.
struct DocumentsDesktop : Desktop {
  std::string documents;
  void OpenDocument(const std::string&, Done done) override { done(kNoApplication, ""); }
  void OpenUrl(const std::string&, Done done) override { done(kNoApplication, ""); }
  void Beep() override {}
  std::string DocumentsFolder() const override { return documents; }
};

class DialogFixture : public ::testing::Test, public FilesFolder {
 public:
  FakeUi ui;
  FakeDispatcher dispatcher;
  FakePorts ports;
  DocumentsDesktop desktop;
  std::unique_ptr<CTesmarDlg> dlg;

  DialogFixture() { ui.SetSorted(res::IDC_DATABITS); }

  // Builds the dialog on the controls as they stand and runs its start-up.
  void Start() {
    DlgServices s;
    s.ui = &ui;
    s.dispatcher = &dispatcher;
    s.ports = &ports;
    s.desktop = &desktop;
    s.exeDir = dir.path();
    dlg = std::make_unique<CTesmarDlg>(s);
    dlg->InitDialog();
  }
  std::string Selected(int id) { return ui.SelectedText(id); }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> t;
    for (const auto& b : ui.boxes) t.push_back(b.text);
    return t;
  }
};
