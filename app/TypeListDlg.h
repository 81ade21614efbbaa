#pragma once
// The module type dialog's logic: it shows the types of "Type.ini" in list 1008 with the stored
// one selected, and stores the list and the choice back on OK.
#include <string>
#include <vector>

#include "app/UiOps.h"

class CTesmar_SETTING {
 public:
  // exeDir names the folder of "Type.ini"; empty means GetExeDir().
  explicit CTesmar_SETTING(UiOps& ui, std::string exeDir = std::string());

  // Runs once before the dialog is first shown.
  void InitDialog() { LoadTypeList(); }

  // Fills list 1008 from the file and selects the stored type, or the first entry when no
  // entry begins with it. A file that cannot be opened gives "无法打开配置文件！" and an empty list.
  // A file of more than cfg::kMaxTypeNames types is refused with a box that says so, and the
  // list stays empty: the dialog never shows part of a list.
  void LoadTypeList();

  // Writes the file anew: "Type=" with the entries in list order, "SelType=" with the selected
  // one. Returns 1 when the dialog may close, 0 after "无法创建配置文件！" (the old file stays;
  // the box's details name the file and the system's reason). An empty list (a file that could
  // not be read or was refused) has nothing to store: the file is left as it is and 1 returned.
  int StoreTypeList();

  // The OK step: true when the dialog is to close.
  bool OnOK() { return StoreTypeList() == 1; }

  const std::string& exeDir() const { return m_exeDir; }
  const std::string& selType() const { return m_selType; }

 private:
  // The file's bytes for entry i: the name as read when the entry still shows it, so that names
  // pass through unchanged, else the entry's text converted back.
  std::string NameBytes(int i);

  UiOps& ui_;
  std::string exeDirGiven_;
  std::string m_exeDir;
  std::string m_selType;         // from the file's "SelType" line, code page 936
  std::vector<std::string> read_;  // the names as read, code page 936
};
