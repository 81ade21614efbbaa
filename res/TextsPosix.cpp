#include <string>

namespace text {

// The locale's variables are the user's language here.
std::string SystemLanguageName() { return {}; }

}  // namespace text
