#pragma once
#include <string>
#include <vector>

namespace cfg {

// What a type list file ("Type.ini") holds, read by its rules.
struct TypeListFile {
  // Names from every "Type" line, in file order; duplicates kept.
  std::vector<std::string> names;
  // The value of the last "SelType" line; hasSelType tells whether there was one.
  std::string selType;
  bool hasSelType = false;
};

// Reads the type list file. Returns false when it cannot be opened.
bool ReadTypeList(const std::string& path, TypeListFile& out);

// The two lines that store a type list: "Type=" and the names joined by ",", then "SelType="
// and the selected name, each ending in CR LF.
std::string FormatTypeList(const std::vector<std::string>& names, const std::string& selType);

}  // namespace cfg
