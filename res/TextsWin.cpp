#include <windows.h>

#include <string>

namespace text {

// The language of the user's Windows interface.
std::string SystemLanguageName() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? "zh" : "en";
}

}  // namespace text
