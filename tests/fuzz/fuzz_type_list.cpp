// The type list file's reader: never more names than asked for, the selection read however few
// names are kept, and what the module type dialog stores reads back as the same list.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/TypeList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  cfg::TypeListFile list;
  cfg::ParseTypeList(bytes, list);
  if (list.names.size() > cfg::kMaxTypeNames) std::abort();

  cfg::TypeListFile selection;  // as the main dialog reads it
  cfg::ParseTypeList(bytes, selection, 0);
  if (!selection.names.empty() || selection.selType != list.selType ||
      selection.hasSelType != list.hasSelType)
    std::abort();

  cfg::TypeListFile stored;
  cfg::ParseTypeList(cfg::FormatTypeList(list.names, list.selType), stored);
  if (stored.names != list.names || stored.selType != list.selType) std::abort();
  return 0;
}
