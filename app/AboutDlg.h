#pragma once
// The about box's logic: it shows the supplier's copyright text from "Company.ini".
#include <string>

#include "app/UiOps.h"

class CAboutDlg {
 public:
  // exeDir names the folder of the text files; empty means GetExeDir().
  explicit CAboutDlg(UiOps& ui, std::string exeDir = std::string());

  // Runs once before the box is first shown: field 1030 gets the value of the last "CopyRight"
  // line, and stays empty when the file cannot be read or has no such line.
  void InitDialog();

  const std::string& exeDir() const { return m_exeDir; }

 private:
  UiOps& ui_;
  std::string exeDirGiven_;
  std::string m_exeDir;
};
