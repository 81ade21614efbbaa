#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cfg {

// Most module types that a list holds; the names after these are not kept.
constexpr size_t kMaxTypeNames = 1000;

// What a type list file ("Type.ini") holds, read by its rules.
struct TypeListFile {
  // Names from every "Type" line, in file order, duplicates kept, at most the number asked for.
  std::vector<std::string> names;
  // True when the file named more types than were kept.
  bool cut = false;
  // The value of the last "SelType" line; hasSelType tells whether there was one.
  std::string selType;
  bool hasSelType = false;
};

// Reads type list text, keeping at most maxNames names (0: only the selection is wanted).
void ParseTypeList(std::string_view bytes, TypeListFile& out, size_t maxNames = kMaxTypeNames);

// Reads the type list file. Returns false when it cannot be read.
bool ReadTypeList(const std::string& path, TypeListFile& out, size_t maxNames = kMaxTypeNames);

// The two lines that store a type list: "Type=" and the names joined by ",", then "SelType="
// and the selected name, each ending in CR LF.
std::string FormatTypeList(const std::vector<std::string>& names, const std::string& selType);

}  // namespace cfg
