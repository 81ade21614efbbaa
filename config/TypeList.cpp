#include "config/TypeList.h"

#include "config/KeyValue.h"

namespace cfg {

bool ReadTypeList(const std::string& path, TypeListFile& out) {
  return ReadLines(path, [&](std::string_view line) {
    const std::vector<std::string> tokens = SplitTokens(line, kTypeListSeparators);
    if (tokens.empty()) return;
    if (tokens[0] == "Type") {
      out.names.insert(out.names.end(), tokens.begin() + 1, tokens.end());
    } else if (tokens[0] == "SelType") {
      out.selType = tokens.size() > 1 ? tokens[1] : std::string();
      out.hasSelType = true;
    }
  });
}

std::string FormatTypeList(const std::vector<std::string>& names, const std::string& selType) {
  std::string out = "Type=";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ",";
    out += names[i];
  }
  out += "\r\nSelType=" + selType + "\r\n";
  return out;
}

}  // namespace cfg
