#pragma once
// The about box's logic: it shows the program's name and version, and the supplier's copyright
// text from "Company.ini".
#include <string>

#include "app/UiOps.h"

// The program's version, as the build names it ("1.0").
const char* ProgramVersion();

class CAboutDlg {
 public:
  // exeDir names the folder of the text files; empty means GetExeDir().
  explicit CAboutDlg(UiOps& ui, std::string exeDir = std::string());

  // Runs once before the box is first shown: label 1032 gets the program's name and version in
  // the language of the texts; field 1030 gets the value of the last "CopyRight" line as the
  // file has it, and stays empty when the file cannot be read or has no such line.
  void InitDialog();

  const std::string& exeDir() const { return m_exeDir; }

 private:
  UiOps& ui_;
  std::string exeDirGiven_;
  std::string m_exeDir;
};
