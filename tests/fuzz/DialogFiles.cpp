#include "tests/fuzz/DialogFiles.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/TesmarDlg.h"
#include "res/Resource.h"

namespace fuzz {

namespace {

void Put(const std::string& folder, const std::string& name, const void* data, size_t size) {
  FILE* f = std::fopen((folder + name).c_str(), "wb");
  if (f == nullptr) std::abort();  // no folder to work in: nothing would be fuzzed
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

void Put(const std::string& folder, const std::string& name, const std::string& text) {
  Put(folder, name, text.data(), text.size());
}

// A private folder with a good set of files. In memory where the machine offers it: each run
// writes a file, and a disk busy with other work slows the fuzzing ten times.
std::string MakeFolder() {
  const bool inMemory = access("/dev/shm", W_OK | X_OK) == 0;
  const std::filesystem::path base = inMemory ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string templ = (base / "tesmar-fuzz-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) std::abort();
  const std::string folder = templ + "/";
  Put(folder, "Type.ini", "Type=T1,T2\r\nSelType=T1\r\n");
  Put(folder, "T1.ini",
      "Search=0\r\nHead=170 85\r\nType=1\r\nWrite=2\r\nRead=3\r\nFreqStart=433\r\n"
      "PowerStart=-1\r\nPowerStep=3\r\nPowerEnd=20\r\n");
  Put(folder, "Tesmar.ini", "SerialPortNum=COM1\r\nModuleTxPower=2\r\n");
  Put(folder, "Company.ini", "Company=C\r\nTelephone=+86\r\nWebSite=url\r\nCopyRight=(C)\r\n");
  return folder;
}

void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
}

}  // namespace

const std::string& Folder() {
  // Never destroyed: the removal at exit still needs the name.
  static const std::string* folder = [] {
    auto* made = new std::string(MakeFolder());
    std::atexit(RemoveFolder);
    return made;
  }();
  return *folder;
}

void StartDialogWith(const char* name, const uint8_t* data, size_t size, FakeUi& ui) {
  Put(Folder(), name, data, size);
  ui.SetSorted(res::IDC_DATABITS);
  FakeDispatcher dispatcher;
  DlgServices services;
  services.ui = &ui;
  services.dispatcher = &dispatcher;
  services.exeDir = Folder();
  CTesmarDlg dlg(services);
  dlg.InitDialog();
}

}  // namespace fuzz
