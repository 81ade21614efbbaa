/*
 * Implements the interface's fixed steps: a prefix match that ignores case, and selecting a list
 * entry by its text through the virtual list accessors.
 */
#include "app/UiOps.h"

#include <vector>

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(text[i]);
    unsigned char b = static_cast<unsigned char>(prefix[i]);
    // Only ASCII letters fold, so bytes of other scripts, such as UTF-8 sequences, must match
    // exactly.
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

void UiOps::SelectEntryByText(int id, const std::string& text) {
  std::vector<std::string> entries;
  const int n = EntryCount(id);
  entries.reserve(n);
  for (int i = 0; i < n; ++i) entries.push_back(EntryText(id, i));
  const int index = FindEntryByText(entries, text);
  // The index is -1 only for an empty list, which then keeps no selection.
  if (index >= 0) SelectIndex(id, index);
}

std::string UiOps::SelectedText(int id) {
  const int index = SelectedIndex(id);
  return index < 0 ? std::string() : EntryText(id, index);
}
