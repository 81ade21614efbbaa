#pragma once
// The table of texts that the build makes from res/lang/en.po.
#include "res/TextIds.h"

namespace text {

struct Entry {
  const char* zh;  // Simplified Chinese: the program's own texts
  const char* en;  // English
};
extern const Entry kEntries[kIdCount];

}  // namespace text
