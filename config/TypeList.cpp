/*
 * Reads and writes a type list. ParseTypeList splits text into lines and tokens, collecting names
 * from Type lines and the value of SelType lines into a TypeListFile. ReadTypeList feeds it a
 * file's bytes, and FormatTypeList writes the two lines back.
 */
#include "config/TypeList.h"

#include "config/KeyValue.h"

namespace cfg {

namespace {

constexpr std::string_view kTypeKey = "Type";
constexpr std::string_view kSelTypeKey = "SelType";

}  // namespace

// out is added to, not reset, so names from several parses accumulate.
void ParseTypeList(std::string_view bytes, TypeListFile& out, size_t maxNames) {
  ForEachLine(bytes, [&](std::string_view line) {
    // Tokens are taken one at a time, so a line of a million names costs no memory.
    int index = 0;
    bool isType = false;
    ForEachToken(line, kTypeListSeparators, [&](std::string_view token) {
      if (index++ == 0) {
        isType = token == kTypeKey;
        // A SelType line with no value still counts: selType is emptied and hasSelType set before
        // any value token is read.
        if (token == kSelTypeKey) {
          out.selType.clear();
          out.hasSelType = true;
        }
        return isType || token == kSelTypeKey;
      }
      if (!isType) {
        out.selType = std::string(token);
        return false;
      }
      // With maxNames 2, Type A,B,C keeps A and B and sets cut at C; with 0, the first name sets
      // cut.
      if (out.names.size() >= maxNames) {
        out.cut = true;
        return false;
      }
      out.names.emplace_back(token);
      return true;
    });
  });
}

bool ReadTypeList(const std::string& path, TypeListFile& out, size_t maxNames) {
  std::string bytes;
  if (!ReadSmallFile(path, bytes)) return false;
  ParseTypeList(bytes, out, maxNames);
  return true;
}

std::string FormatTypeList(const std::vector<std::string>& names, const std::string& selType) {
  std::string joined;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += ",";
    joined += names[i];
  }
  return "Type=" + joined + "\r\nSelType=" + selType + "\r\n";
}

}  // namespace cfg
