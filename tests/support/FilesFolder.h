#pragma once
// A private folder that stands for the program's folder: write its text files, read them back.
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/TestPlatform.h"

struct FilesFolder {
  TempDir dir;

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path() + name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) {
    std::stringstream s;
    s << std::ifstream(dir.path() + name, std::ios::binary).rdbuf();
    return s.str();
  }
  // A type list, the profile of its selected type T1, saved settings and empty support
  // information.
  void PutStartingFiles() {
    Put("Type.ini", "Type=T1,T2\r\nSelType=T1\r\n");
    Put("T1.ini", "Search=0\r\nHead=170 85\r\nType=1\r\nWrite=2\r\nRead=3\r\nFreqStart=433\r\n"
                  "PowerStart=-1\r\nPowerStep=3\r\nPowerEnd=20\r\n");
    Put("Tesmar.ini", "SerialPortNum=0\r\n");
    Put("Company.ini", "");
  }
  // A folder, not empty, where the file should be: a save can neither replace nor remove it.
  bool Block(const std::string& name) {
    std::remove((dir.path() + name).c_str());
    if (!testplatform::MakeFolder(dir.path() + name)) return false;
    Put(name + "/keep", "x");
    return true;
  }
};
